// The big explosion: what its first update builds in each palette, the
// ground wave's strength, the swirls per 0.1 s boundary, its end, and the
// fire blasts and smoking fire hits beside it with their dispatcher rows.
#include "effect/fire/big_explosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/explosion.h"
#include "graphics/device/d3d_application.h"

namespace {

using efEffect::CExplosion;
using effect_testing::Listed;
using effect_testing::Particles;
using vessik::core::xorshift128_t;

constexpr float kPi = 3.14159265f;
constexpr float kAt[3] = {1, 2, 3};

// Hands its base a fixed engine seed and starts each test with an empty sound throttle. The
// throttle is a global that outlives a test, so what one test played would otherwise answer Played
// in the next. The helpers pick effects out of the global list by mesh shape, layer and life.
class BigExplosionTest : public effect_testing::PinnedEffectTest {
protected:
    BigExplosionTest() : PinnedEffectTest(xorshift128_t::seed({7, 5, 3, 1})) {}
    void SetUp() override {
        PinnedEffectTest::SetUp();
        g_soundThrottle.clear();
    }
    void TearDown() override {
        g_soundThrottle.clear();
        PinnedEffectTest::TearDown();
    }

    // The models of one mesh shape, in list order: the domes are 16 x 16
    // sphere bands, the rising bands 12-segment cylinders, the ground wave a
    // 32-segment one.
    static std::vector<CEffectModel*> Models(std::uint32_t segments, std::uint32_t rings) {
        std::vector<CEffectModel*> out;
        // Segments and rings are matched exactly, so a piece whose tessellation changes vanishes
        // from its helper instead of failing a shape check. List order is kept because the tests
        // index the result.
        for (CEffectModel* model : Listed<CEffectModel>())
            if (model->mesh.segments == segments && model->mesh.rings == rings)
                out.push_back(model);
        return out;
    }
    static std::vector<CEffectModel*> Domes() { return Models(16, 16); }
    static std::vector<CEffectModel*> Bands() { return Models(12, 1); }
    static std::vector<CEffectModel*> Waves() { return Models(32, 1); }

    // Particles of a layer with the given life.
    static std::vector<CBillboard*> Lived(std::int32_t layer, double life) {
        std::vector<CBillboard*> out;
        // Lives are compared with ==, which holds while the effect stores the same double literal:
        // a 1.05 that went through a float would no longer match and the result would be empty.
        for (CBillboard* b : Particles(layer))
            if (b->life == life) out.push_back(b);
        return out;
    }
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
};

// Per palette number: swirl, ring, fire, dome 1 and dome 2 colours.
TEST_F(BigExplosionTest, EachPaletteNumberColoursDomesRingBandsAndSwirls) {
    struct Case {
        std::int32_t palette;
        SExplosionPalette colours;
    };
    // Expected for a number without a palette of its own. The gaps 2, 3 and 6 and values beyond
    // both ends are tried, so snapping to a neighbouring palette would show.
    const SExplosionPalette fallback = {0x64145014, 0xc864fa14, 0xfa32c832, 0x6464f064, 0x7d3c3c14};
    const Case cases[] = {
        {1, {0x64c89664, 0xc8c86432, 0xfac85032, 0x64643296, 0x7dc83232}},
        {4, {0x64502814, 0xc8ffd700, 0xfac86432, 0x64969632, 0x7d3c3c14}},
        {5, {0x64502814, 0xc8c86496, 0xfaffe6b4, 0x64643296, 0x7d28143c}},
        {7, {0x6428143c, 0xc887cdeb, 0xfa5fbeff, 0x646464c8, 0x7d3232c8}},
        {0, fallback},
        {2, fallback},
        {3, fallback},
        {6, fallback},
        {8, fallback},
        {-1, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette);
        // The effect list is global; without the reset the previous palette's domes would be
        // counted too and the check for six would fail from the second case on.
        reset_effect_list_for_testing();
        new CExplosion(kAt, 2, 0, 0, c.palette);
        UpdateAllEffects(0);
        const std::vector<CEffectModel*> domes = Domes();
        ASSERT_EQ(domes.size(), 6u);
        // In list order: two black domes of alpha 0x7d and 0x64 that ignore the palette, then the
        // dome 1, ring, fire and dome 2 colours. Creating the domes in another order breaks this
        // table.
        const std::uint32_t domeColours[6] = {0x7d000000,     0x64000000,     c.colours.dome1,
                                              c.colours.ring, c.colours.fire, c.colours.dome2};
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(domes[k]->param.topColour, domeColours[k]) << k;
            EXPECT_EQ(domes[k]->param.bottomColour, domeColours[k] & 0x00ffffff) << "clear rim";
        }
        const std::vector<CBillboard*> ring = Lived(5, 1.5);
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_EQ(ring[0]->param.colour, c.colours.ring);
        for (const CEffectModel* band : Bands()) {
            // The fire colour's own alpha is replaced: for palette 1, 0xfac85032 gives 0x78c85032
            // at the bottom and 0x00c85032 at the top.
            EXPECT_EQ(band->param.bottomColour, (c.colours.fire & 0x00ffffff) | 0x78000000u);
            EXPECT_EQ(band->param.topColour, c.colours.fire & 0x00ffffff) << "clear top";
        }
        UpdateAllEffects(0.1);  // one swirl pair
        const std::vector<CBillboard*> light = Particles(5), dark = Particles(2);
        ASSERT_EQ(dark.size(), 1u);
        ASSERT_EQ(light.size(), 2u);  // the ring, then the light swirl
        // For palette 1 the light swirl is 0x64c85032, the fire colour at alpha 0x64, while the
        // dark one takes the swirl entry 0x64c89664 with its alpha unchanged.
        EXPECT_EQ(light[1]->param.colour, (c.colours.fire & 0x00ffffff) | 0x64000000u);
        EXPECT_EQ(dark[0]->param.colour, c.colours.swirl);
    }
}

// The first update builds everything at once, with no swirl; the pieces then
// grow to the explosion's size.
TEST_F(BigExplosionTest, TheFirstUpdateBuildsSixDomesARingAndThreeBands) {
    constexpr float s = 2;
    new CExplosion(kAt, s, 0, 0, 1);
    EXPECT_TRUE(Listed<CEffectModel>().empty()) << "nothing before the first update";
    UpdateAllEffects(0);
    const std::vector<CEffectModel*> domes = Domes();
    ASSERT_EQ(domes.size(), 6u);
    // The two black domes lie on layer 2, the four coloured ones on layer 5; the scroll table
    // below also turns the black pair against the direction of the others.
    const std::int32_t layers[6] = {2, 2, 5, 5, 5, 5};
    const float scroll[6] = {-0.4f, -0.8f, 1.0f, 1.2f, 1.4f, 1.6f};
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const CEffectModel& dome = *domes[k];
        EXPECT_EQ(dome.layer, layers[k]);
        EXPECT_EQ(dome.life, 1.5);
        EXPECT_EQ(dome.position, (std::array<float, 3>{1, 2, 3}));
        EXPECT_EQ(dome.param.scale, (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(dome.param.uvRect, (std::array<float, 4>{0, 0, 1, 3}));
        EXPECT_EQ(dome.scaleChannel.tween, TweenVec3To);
        EXPECT_FLOAT_EQ(dome.scaleChannel.argA[1], s);
        EXPECT_EQ(dome.uvRectChannel.tween, TweenVec4By);
        EXPECT_FLOAT_EQ(dome.uvRectChannel.argA[0], 0.1f);
        EXPECT_FLOAT_EQ(dome.uvRectChannel.argA[1], scroll[k]);
        EXPECT_FLOAT_EQ(dome.uvRectChannel.argA[3], scroll[k]);
    }
    const std::vector<CEffectModel*> bands = Bands();
    ASSERT_EQ(bands.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CEffectModel& band = *bands[i];
        // Each band is a fifth of the size lower than the one before. Its height then heads for
        // half of that, 1, 0.8 and 0.6, while the target width is the full 2 for all three.
        const float h = float(5 - int(i)) / 5 * s;  // 2, 1.6, 1.2
        EXPECT_EQ(band.layer, 5);
        EXPECT_FLOAT_EQ(band.param.scale[1], h);
        EXPECT_FLOAT_EQ(band.scaleChannel.argA[0], s);
        EXPECT_FLOAT_EQ(band.scaleChannel.argA[1], h / 2);
        EXPECT_GE(band.param.angle, 0);
        EXPECT_LT(band.param.angle, 2 * kPi);
        // The start angle is random, so the turn is checked as a difference: -18, 0 and 18
        // degrees. The tolerance covers the rounding lost when two angles of up to a full turn are
        // subtracted.
        EXPECT_NEAR(band.angleChannel.argA[0] - band.param.angle, (float(i) - 1) * kPi / 10, 1e-5);
    }
    const std::vector<CBillboard*> ring = Particles(5);
    ASSERT_EQ(ring.size(), 1u) << "the shock ring and no swirl";
    EXPECT_FLOAT_EQ(ring[0]->sizeChannel.argA[0], 1.6f * s);
    // The black domes on this layer are models, not particles, so an empty list shows that time 0
    // does not count as a swirl boundary.
    EXPECT_TRUE(Particles(2).empty());
    EXPECT_TRUE(Waves().empty()) << "no wave at strength 0";
}

// The wave's alphas are the strength times 255 and 60, truncated.
TEST_F(BigExplosionTest, TheGroundWaveFollowsItsStrength) {
    struct Case {
        float waveAlpha;
        bool wave;
        std::uint32_t strong, faint;
    };
    // At 0.5 the products are 127.5 and 30, so truncation gives 127 where rounding would give 128.
    // Zero and negative strengths must build nothing at all, not an invisible wave.
    const Case cases[] = {
        {0, false, 0, 0}, {-0.5f, false, 0, 0}, {0.5f, true, 127, 30}, {1, true, 255, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waveAlpha);
        reset_effect_list_for_testing();
        new CExplosion(kAt, 2, 0, c.waveAlpha, 4);
        UpdateAllEffects(0);
        const std::vector<CBillboard*> puffs = Lived(5, 1.05);
        const std::vector<CEffectModel*> waves = Waves();
        if (!c.wave) {
            EXPECT_TRUE(puffs.empty());
            EXPECT_TRUE(waves.empty());
            continue;
        }
        ASSERT_EQ(puffs.size(), 1u);
        // The shift binds tighter than the bar, so 127 gives 0x7fffd700; ffd700 is the ring colour
        // of palette 4 without its alpha.
        EXPECT_EQ(puffs[0]->param.colour, c.strong << 24 | 0xffd700);
        EXPECT_FLOAT_EQ(puffs[0]->sizeChannel.argA[0], 3.3f);
        ASSERT_EQ(waves.size(), 1u);
        EXPECT_EQ(waves[0]->param.topColour, c.strong << 24 | 0xffd700);
        EXPECT_EQ(waves[0]->param.bottomColour, c.faint << 24 | 0x6464c8);
        EXPECT_EQ(waves[0]->life, 0.9);
    }
}

// Runs the same explosion with the switch off and on. The sounds start in the update that builds
// the pieces, so the constructor alone must leave the throttle empty in both passes.
TEST_F(BigExplosionTest, SoundsPlayOnlyWhenAsked) {
    for (const std::uint8_t withSounds : {0, 1}) {
        SCOPED_TRACE(int(withSounds));
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        new CExplosion(kAt, 1, withSounds, 0, 1);
        EXPECT_FALSE(Played("ef929b")) << "not before the first update";
        UpdateAllEffects(0);
        for (const char* sound : {"ef929b", "ef078b", "ef079"})
            EXPECT_EQ(Played(sound), withSounds != 0) << sound;
    }
}

// Without a device no mesh can be made: the domes and bands are dropped
// (the sanitizer sees any leak); the ring, the wave's puff and the sounds
// still come.
TEST_F(BigExplosionTest, WithoutMeshesTheDomesAndBandsAreSkippedAndTheRestComes) {
    new CExplosion(kAt, 2, 1, 1, 1);
    // The pieces are made in the first update, not in the constructor, so the device has to be
    // gone just for that call. It is put back before the first check because it is global and
    // later tests need it for their meshes.
    gpu::Device* device = std::exchange(d3d_app->device, nullptr);
    UpdateAllEffects(0);
    d3d_app->device = device;
    // The wave strength is 1 here, so a wave mesh was due as well; the empty list shows that it is
    // dropped like the domes and bands.
    EXPECT_TRUE(Listed<CEffectModel>().empty());
    EXPECT_EQ(Lived(5, 1.5).size(), 1u) << "the ring";
    EXPECT_EQ(Lived(5, 1.05).size(), 1u) << "the wave's puff";
    EXPECT_TRUE(Played("ef929b"));
    UpdateAllEffects(0.1);
    EXPECT_EQ(Particles(2).size(), 1u) << "the swirls go on";
}

// Each 0.1 s boundary crossed adds a light swirl on layer 5 and a dark one,
// 1.2 times as wide, on layer 2; both shrink to a fifth of the light one.
TEST_F(BigExplosionTest, AFrameCrossingTwoBoundariesAddsTwoSwirlPairs) {
    constexpr float s = 2;
    new CExplosion(kAt, s, 0, 0, 1);
    UpdateAllEffects(0);
    UpdateAllEffects(0.09);
    EXPECT_TRUE(Particles(2).empty());
    EXPECT_EQ(Particles(5).size(), 1u) << "the ring alone";
    UpdateAllEffects(0.12);  // 0.09 to 0.21 s
    const std::vector<CBillboard*> dark = Particles(2);
    const std::vector<CBillboard*> light = Particles(5);
    ASSERT_EQ(dark.size(), 2u);
    ASSERT_EQ(light.size(), 3u);
    for (std::size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // Index 0 on layer 5 is the ring, so pair n is light[n + 1] and dark[n].
        const CBillboard& a = *light[n + 1];
        const CBillboard& b = *dark[n];
        EXPECT_EQ(a.life, b.life);
        EXPECT_GE(a.life, 1.4);
        EXPECT_LT(a.life, 1.8);
        const float w = a.param.halfSize[0];
        // With size 2 the light swirl's half width lies between 2.7 and 3.6. It is read back as w,
        // since the other widths of the pair derive from this one random value.
        EXPECT_GE(w, 0.9f * 1.5f * s);
        EXPECT_LE(w, 1.2f * 1.5f * s);
        EXPECT_FLOAT_EQ(b.param.halfSize[0], 1.2f * w);
        EXPECT_FLOAT_EQ(a.sizeChannel.argA[0], 0.2f * w);
        // The dark swirl starts at 1.2 w and ends at 0.2 w, a sixth of its own start, so both
        // swirls end equally wide.
        EXPECT_FLOAT_EQ(b.sizeChannel.argA[0], 0.2f * w);
    }
}

TEST_F(BigExplosionTest, ItEndsAtItsFirstUpdateFromThreeQuartersOfASecond) {
    struct Case {
        double frames[3];
        bool alive;
    };
    // The steps 0.5 and 0.25 are exact in binary, so the second case hits the limit of 0.75
    // itself. In the last case the two zero steps would end the explosion if the first update's
    // 0.9 s had been counted.
    const Case cases[] = {{{0, 0.5, 0.2499}, true},
                          {{0, 0.5, 0.25}, false},
                          {{0, 1.2, 0}, false},  // one long frame
                          {{0.9, 0, 0}, true}};  // the first update only builds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames[0] + c.frames[1] + c.frames[2]);
        reset_effect_list_for_testing();
        new CExplosion(kAt, 1, 0, 0, 1);
        for (const double dt : c.frames) UpdateAllEffects(dt);
        EXPECT_EQ(Listed<CExplosion>().size(), c.alive ? 1u : 0u);
        // The longest run is 1.2 s, still under the domes' life of 1.5 s, so six must remain even
        // where the explosion has gone.
        EXPECT_EQ(Domes().size(), 6u) << "the domes live on by themselves";
    }
}

TEST_F(BigExplosionTest, TheOrangeExplosionIsAPopTwoGlowsAndAPaletteOneExplosion) {
    EffectRequest request;
    request.position = {1, 2, 3};
    request.scale = 2;
    SpawnOrangeExplosion(request);
    // No update has run, so the explosion has built none of its pieces yet, and what layer 5 holds
    // comes from the spawn function itself.
    const std::vector<CExplosion*> made = Listed<CExplosion>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->position, request.position);
    EXPECT_EQ(made[0]->size, 2);
    EXPECT_EQ(made[0]->withSounds, 1);
    EXPECT_EQ(made[0]->waveAlpha, 1);
    EXPECT_EQ(made[0]->palette, 1);
    const std::vector<CBillboard*> pop = Lived(5, 0.7);
    ASSERT_EQ(pop.size(), 1u);
    EXPECT_EQ(pop[0]->param.colour, 0xc8c85032);
    EXPECT_FLOAT_EQ(pop[0]->sizeChannel.argA[0], 4);
    const std::vector<CBillboard*> glows = Lived(5, 0.66);
    ASSERT_EQ(glows.size(), 2u);
    for (const CBillboard* glow : glows) {
        EXPECT_EQ(glow->param.colour, 0xffc86432);
        EXPECT_FLOAT_EQ(glow->param.halfSize[0], 0.56f);
        EXPECT_FLOAT_EQ(glow->alphaChannel.argA[0], 0.1f);
        EXPECT_FLOAT_EQ(glow->alphaChannel.argB[0], 0.8f);
    }
}

// Twenty sparks, the first ten twice as big as the rest whatever the size;
// the size sets only how far they fly, 1.68 to 2.52 times it.
TEST_F(BigExplosionTest, SparkBurstSizesDoNotFollowTheSizeButTheirReachDoes) {
    for (const float s : {1.0f, 3.0f}) {
        SCOPED_TRACE(s);
        reset_effect_list_for_testing();
        SpawnFireSparkBurst(kAt, s);
        const std::vector<CBillboard*> sparks = Particles(5);
        ASSERT_EQ(sparks.size(), 20u);
        for (std::size_t i = 0; i < sparks.size(); ++i) {
            SCOPED_TRACE(i);
            const CBillboard& spark = *sparks[i];
            // Half widths are 0.28 to 0.42 for sparks 0 to 9 and 0.14 to 0.21 for sparks 10 to 19,
            // at both sizes.
            const float k = i < 10 ? 1.0f : 0.5f;
            EXPECT_GE(spark.param.halfSize[0], 0.28f * k);
            EXPECT_LE(spark.param.halfSize[0], 0.42f * k);
            EXPECT_EQ(spark.param.colour, 0xa0c85032);
            EXPECT_EQ(spark.life, 0.49);
            EXPECT_EQ(spark.zEnable, 0);
            // A negative time delays the start, so the sparks set off within 0.07 s of each other.
            EXPECT_LE(spark.time, 0);
            EXPECT_GT(spark.time, -0.07);
            const float* to = spark.positionChannel.argA.data();
            // The channel's argA is the spot the spark flies to. At size 3 its distance is 5.04 to
            // 7.56; the bounds are widened slightly because the target was rounded to float before
            // the distance is recovered.
            const float reach = std::hypot(to[0] - kAt[0], to[1] - kAt[1], to[2] - kAt[2]);
            EXPECT_GE(reach, 1.68f * s * 0.9999f);
            EXPECT_LE(reach, 2.52f * s * 1.0001f);
        }
    }
}

// 288 and 289 are the fire blasts, 289 with sparks along the ground and
// "ef060"; 285 and 286 the smoking fire hits, 286 likewise; 264 and 383 the
// orange explosion.
TEST_F(BigExplosionTest, TheRowsBuildTheirBlastsAndExplosions) {
    struct Case {
        std::int32_t id;
        bool explosion;
        bool explode;  // the fire puffs of a blast
        bool smoke;    // smoke thrown from below the point
        std::vector<const char*> sounds;
    };
    const Case cases[] = {
        {264, true, false, false, {"ef929b", "ef078b", "ef079"}},
        {383, true, false, false, {"ef929b", "ef078b", "ef079"}},
        {285, false, false, true, {"sb002", "sb005", "ef064"}},
        {286, false, false, true, {"sb002", "sb005", "ef064", "ef060"}},
        {288, false, true, false, {"sb002", "sb005", "ef061"}},
        {289, false, true, false, {"sb002", "sb005", "ef061", "ef060"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        g_soundThrottle.clear();
        ASSERT_NE(FindEffectRow(c.id), nullptr);
        EffectRequest request = MakeEffectRequest(c.id, kAt, 2, nullptr);
        // The call returns null even though the row has built something, so the new effects have
        // to be found through the global list.
        EXPECT_EQ(CreateEffectById(request), nullptr) << "nothing handed back";
        EXPECT_EQ(Listed<CExplosion>().size(), c.explosion ? 1u : 0u);
        const std::vector<efEffect::CExplode*> explode = Listed<efEffect::CExplode>();
        ASSERT_EQ(explode.size(), c.explode ? 1u : 0u);
        if (c.explode) {
            EXPECT_FLOAT_EQ(explode[0]->puffScale, 0.6f);
            EXPECT_FLOAT_EQ(explode[0]->innerRadius, 0.6f);
            EXPECT_FLOAT_EQ(explode[0]->outerRadius, 1.6f);
            EXPECT_EQ(explode[0]->ball, 1);
            EXPECT_EQ(explode[0]->colour, 0x00c85032u);
            EXPECT_EQ(explode[0]->group, -1);
            EXPECT_EQ(explode[0]->depthTest, 1);
            EXPECT_EQ(explode[0]->duration, 0.4);
            // The second of the two puffs starts 0.05 s later.
            std::vector<CBillboard*> puffs;
            for (CBillboard* b : Lived(5, 0.4))
                if (b->param.colour == 0x64c85032) puffs.push_back(b);
            ASSERT_EQ(puffs.size(), 2u);
            EXPECT_EQ(puffs[0]->time, 0);
            EXPECT_EQ(puffs[1]->time, -0.05);
        }
        std::size_t smoke = 0;
        for (const CBillboard* b : Particles(5)) {
            // A fire spark burst uses the same colour but lives 0.49 s, so the life has to match
            // too, or such sparks would be counted as smoke.
            if (b->life != 0.5 || b->param.colour != 0xa0c85032) continue;
            ++smoke;
            EXPECT_FLOAT_EQ(b->param.position[1], 2 - 0.3f);
            EXPECT_NEAR(b->time, -0.1, 1e-12) << "0.1 s later";
        }
        EXPECT_EQ(smoke, c.smoke ? 20u : 0u);
        // The explosion rows stay silent until their first update, whereas the other rows have
        // played their sounds by the time the call returns.
        if (c.explosion) UpdateAllEffects(0);  // its sounds come with its picture
        for (const char* sound : c.sounds) EXPECT_TRUE(Played(sound)) << sound;
        // Covers the rows without ground sparks as well, where a stray "ef060" would pass the loop
        // above unnoticed.
        EXPECT_EQ(Played("ef060"), c.id == 286 || c.id == 289);
    }
}

}  // namespace
