// The shear hit and the blast hit: when the shear hit sounds and flashes,
// what its green twin changes, and how the blast grows with `big`.
#include "effect/hits/shear_hit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/explosion.h"

namespace {

using efEffect::CConcentrate;
using efEffect::CExplode;
using efEffect::CShearHit;
using effect_testing::Listed;
using effect_testing::Particles;

// Three different coordinates, so a part left at the origin or placed with two axes swapped shows
// up in the position checks.
constexpr float kAt[3] = {1, 2, 10};

class ShearHitTest : public effect_testing::PinnedEffectTest {
protected:
    ShearHitTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({2, 7, 1, 8})) {}
    // A sound counts as played once its name is in the throttle. Names can be left there by an
    // earlier start, so a test that starts several effects in turn has to clear the throttle
    // between them for this to speak of the latest one.
    static bool Played(const char* sound) { return g_soundThrottle.contains(sound); }
    static std::size_t WithColour(std::int32_t layer, std::uint32_t colour) {
        std::size_t n = 0;
        for (CBillboard* b : Particles(layer)) n += b->param.colour == colour;
        return n;
    }
};

TEST_F(ShearHitTest, TheHitSoundsWhenMadeAndFlashesInItsOnlyUpdate) {
    // The pointer is not kept: from here on the hit is reached through the effect list, and its
    // own update takes it off that list.
    new CShearHit(kAt, 2);
    for (const char* sound : {"ef073", "ef060", "ef061", "ef704", "ef803"})
        EXPECT_TRUE(Played(sound)) << sound;
    // Has to come before the update: the sounds belong to the constructor, the flashes to the
    // update, and only here can the two be told apart.
    EXPECT_EQ(effect_testing::AllParticles(), 0u);
    // A step of zero is enough, since the flashes depend on the update being run and not on time
    // having passed.
    UpdateAllEffects(0);
    EXPECT_TRUE(Listed<CShearHit>().empty()) << "gone after its first update";

    // Two red flashes (7.5 and 12 times the size) on layer 5, each showing
    // a quarter of the slash sheet, and a pale one on 6.
    const std::array<float, 4> whole{0, 0, 1, 1};
    std::vector<float> red;
    // Colour alone is not enough to pick the flashes, so parts of the same colour that show the
    // whole texture are kept out by their uvRect.
    for (CBillboard* b : Particles(5))
        if (b->param.colour == 0xa0c83232u && b->param.uvRect != whole)
            red.push_back(b->sizeChannel.argA[0]);
    // Size 2 gives 7.5 x 2 = 15 and 12 x 2 = 24. Comparing whole vectors also fixes the number of
    // flashes and their order in the list.
    EXPECT_EQ(red, (std::vector<float>{15, 24}));
    const std::vector<CBillboard*> pale = Particles(6);
    ASSERT_EQ(pale.size(), 1u);
    EXPECT_EQ(pale[0]->param.colour, 0x3cffffffu);
    EXPECT_FLOAT_EQ(pale[0]->sizeChannel.argA[0], 24);
    EXPECT_EQ(pale[0]->param.uvRect, (std::array<float, 4>{0.5f, 0.5f, 1, 1}));
    // The spark scatter: 24 sparks in the scatter's red.
    std::size_t sparks = 0;
    // The mask drops the alpha, so the two red flashes (0xa0c83232) are counted along with the
    // sparks; hence 2 + 24.
    for (CBillboard* b : Particles(5)) sparks += (b->param.colour & 0xffffffu) == 0xc83232u;
    EXPECT_EQ(sparks, 2 + 24u);
}

TEST_F(ShearHitTest, TheGreenTwinChangesOnlyThePuffsAndTheHitSparks) {
    struct Case {
        const char* name;
        std::int32_t id;
        std::uint32_t puffs;
    };
    for (const Case c : {Case{"red", 186, 0x8cc85032}, Case{"green", 465, 0x8c32c832}}) {
        SCOPED_TRACE(c.name);
        // Without the reset the green case would also find the clouds and the hit of the red one,
        // four clouds instead of two.
        reset_effect_list_for_testing();
        // The dispatcher hands back null for these numbers although it does start effects, so they
        // are looked up in the list.
        EXPECT_EQ(StartEffect(c.id, kAt, 5), nullptr);
        const std::vector<CExplode*> clouds = Listed<CExplode>();
        ASSERT_EQ(clouds.size(), 2u);
        for (CExplode* cloud : clouds) {
            EXPECT_EQ(cloud->colour, c.puffs);
            EXPECT_FLOAT_EQ(cloud->puffScale, 1.5f);
            EXPECT_EQ(cloud->ball, 1);
            EXPECT_DOUBLE_EQ(cloud->duration, 0.4);
        }
        // The clouds are told apart by list order. The first fills the middle out to 1.5 and the
        // second is a shell from 1.5 to 2.5, so they meet without a gap.
        EXPECT_FLOAT_EQ(clouds[0]->innerRadius, 0);
        EXPECT_FLOAT_EQ(clouds[0]->outerRadius, 1.5f);
        EXPECT_FLOAT_EQ(clouds[1]->innerRadius, 1.5f);
        EXPECT_FLOAT_EQ(clouds[1]->outerRadius, 2.5f);
        const std::vector<CShearHit*> hits = Listed<CShearHit>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_FLOAT_EQ(hits[0]->size, 1) << "a fifth of the scale, in both colours";
    }
}

TEST_F(ShearHitTest, ABigBlastIsLargerAndConvergesTwice) {
    struct Case {
        std::int32_t id;
        float k;
        std::vector<std::uint32_t> rays;
    };
    // Only 386 has the factor 1.2 and a second set of rays; the order of the colours is the order
    // in which the rays are made.
    const Case cases[] = {{187, 1.0f, {0x786464c8}},
                          {277, 1.0f, {0x786464c8}},
                          {386, 1.2f, {0x786464c8, 0x78c86432}}};
    const float s = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        // Every row expects the same sounds, so a name left by the row before would let a silent
        // blast pass.
        g_soundThrottle.clear();
        EXPECT_EQ(StartEffect(c.id, kAt, s), nullptr);
        std::vector<std::uint32_t> rays;
        for (CConcentrate* lines : Listed<CConcentrate>()) {
            rays.push_back(lines->colour);
            // No factor k here: the rays are 8 x 2 = 16 long in the big blast too, unlike the
            // clouds below.
            EXPECT_FLOAT_EQ(lines->rayLength, 8 * s);
        }
        EXPECT_EQ(rays, c.rays);
        const std::vector<CExplode*> clouds = Listed<CExplode>();
        ASSERT_EQ(clouds.size(), 3u);
        for (CExplode* cloud : clouds) {
            // With s = 2 the puffs are 0.6 and the radius 2, or 0.72 and 2.4 for the big blast.
            EXPECT_FLOAT_EQ(cloud->puffScale, 0.3f * s * c.k);
            EXPECT_FLOAT_EQ(cloud->outerRadius, s * c.k);
        }
        for (const char* sound : {"ef073", "ef060", "ef061", "ef704", "ef803", "ef703", "ef078c"})
            EXPECT_TRUE(Played(sound)) << sound;
        // The two rings in the blast's red: the second 0.08 s late.
        std::vector<double> rings;
        // A part that is to start late has its clock set below zero. No update has run, so the
        // clocks still hold the exact values they were given.
        for (CBillboard* b : Particles(5))
            if (b->param.colour == 0x64c83232u) rings.push_back(b->time);
        EXPECT_EQ(rings, (std::vector<double>{0, -0.08}));
    }
}

TEST_F(ShearHitTest, TheBlastsSpritesFillASphereTheOuterOnesLater) {
    const float s = 4;
    SpawnBlastHit(kAt, false, s);
    std::vector<CBBSprite*> sprites;
    // Layer 2 is filtered by type, and list order is kept: the index i below stands for the order
    // in which the sprites were made.
    for (CBillboard* b : Particles(2))
        if (auto* sprite = dynamic_cast<CBBSprite*>(b)) sprites.push_back(sprite);
    ASSERT_EQ(sprites.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const CBBSprite& sprite = *sprites[i];
        // Each sprite starts 0.006 s after the one before and lies 4 / 40 = 0.1 further out, so
        // the last, i = 19, is 0.114 s late at a distance of 1.9.
        EXPECT_NEAR(sprite.time, -0.006 * double(i), 1e-12);
        const float d =
            std::hypot(sprite.param.position[0] - kAt[0], sprite.param.position[1] - kAt[1],
                       sprite.param.position[2] - kAt[2]);
        EXPECT_NEAR(d, float(i) * s / 40, 1e-4) << "sprite i lies i / 40 of the size out";
        // The half size varies from sprite to sprite, so only its range is checked: from 0.8 up to
        // but not including 1.6 at this size.
        EXPECT_GE(sprite.param.halfSize[0], 0.2f * s);
        EXPECT_LT(sprite.param.halfSize[0], 0.4f * s);
        EXPECT_EQ(sprite.zEnable, 0);
    }
}

}  // namespace
