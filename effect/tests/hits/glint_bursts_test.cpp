// The glint, slash and spark bursts through their dispatcher numbers: the
// default size, the doubled and upright glints, the slash's angle and
// mirroring, the volleys' sounds, the raised rings and the knife grid.
#include "effect/hits/glint_bursts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_effect.h"
#include "effect/engine/sound_throttle.h"
#include "effect/hits/rotate_hit.h"
#include "effect/marks/concentrate.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"
#include "effect/toolkit/effect_model.h"

namespace {

using effect_testing::Listed;
using effect_testing::ModelsOfLife;
using effect_testing::Particles;

constexpr float kPi = 3.14159265f;

class GlintBurstsTest : public effect_testing::PinnedEffectTest {
protected:
    GlintBurstsTest() : PinnedEffectTest(vessik::core::xorshift128_t::seed({8, 3, 6, 1})) {}

    static void Create(std::int32_t id, float scale, float value = 0) {
        EffectRequest request;
        request.id = id;
        request.position = kAt;
        request.scale = scale;
        request.value = std::bit_cast<std::uint32_t>(value);
        CreateEffectById(request);
    }
    // Layer 5 particles of one life and colour.
    static std::vector<CBillboard*> Made(double life, std::uint32_t colour) {
        std::vector<CBillboard*> out;
        for (CBillboard* b : Particles(5))
            if (b->life == life && b->param.colour == colour) out.push_back(b);
        return out;
    }
    static std::vector<double> Delays(const std::vector<CBillboard*>& made) {
        std::vector<double> out;
        for (const CBillboard* b : made) out.push_back(-b->time);
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> DelayedSounds(double delay) {
        std::vector<std::string> out;
        for (const CSoundEffect* sound : Listed<CSoundEffect>())
            if (std::abs(-sound->time - delay) < 1e-9) out.push_back(sound->name);
        std::sort(out.begin(), out.end());
        return out;
    }

    static constexpr std::array<float, 3> kAt = {2, 1, 10};
};

TEST_F(GlintBurstsTest, EachNumberHasItsRow) {
    for (const std::int32_t id : {87, 387, 444, 456, 457, 492, 566, 596, 597, 602, 632, 721})
        EXPECT_NE(FindEffectRow(id), nullptr) << id;
}

// The white puffs of the glint burst (5.2 x its size) and the red ones of
// the double burst (3.8 x) tell the size each number used: 0 stands for 7,
// and 456 and 457 always burst at 7 whatever the scale.
TEST_F(GlintBurstsTest, SizeZeroAndTheGridHitsBurstAtSeven) {
    struct Case {
        std::int32_t id;
        float scale;
        float glint;       // the glint burst's size
        bool doubleBurst;  // with the double burst's red puffs
    };
    for (const Case& c :
         {Case{87, 0, 7, false}, Case{87, 2, 2, false}, Case{387, 0, 7, true},
          Case{387, 1.5f, 1.5f, true}, Case{456, 3, 7, false}, Case{457, 3, 7, true}}) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.scale);
        reset_effect_list_for_testing();
        Create(c.id, c.scale);
        const std::vector<CBillboard*> white = Made(0.4, 0x50ffffff);
        ASSERT_EQ(white.size(), 2u);
        for (const CBillboard* puff : white)
            EXPECT_FLOAT_EQ(puff->sizeChannel.argA[0], 5.2f * c.glint);
        EXPECT_EQ(Delays(white), (std::vector<double>{0, 0.08}));
        const std::vector<CBillboard*> red = Made(0.4, 0x50ff6446);
        ASSERT_EQ(red.size(), c.doubleBurst ? 2u : 0u);
        for (const CBillboard* puff : red)
            EXPECT_FLOAT_EQ(puff->sizeChannel.argA[0], 3.8f * c.glint);
        for (const char* sound : {"ef909", "ef933", "ef044", "ef703", "sb022"})
            EXPECT_TRUE(g_soundThrottle.contains(sound)) << sound;
    }
}

// The grid hits add a ring hit of 1.2 x the scale and their impact sounds,
// all 0.2 s late.
TEST_F(GlintBurstsTest, TheGridHitsRingAndSoundAFifthOfASecondLate) {
    struct Case {
        std::int32_t id;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {{456, {"ef060", "ef061", "ef073", "ef810"}},
                          {457, {"ef060", "ef061", "ef073", "ef803", "ef806", "ef810"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        Create(c.id, 3);
        const std::vector<efEffect::CRotateHit*> hits = Listed<efEffect::CRotateHit>();
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_FLOAT_EQ(hits[0]->size, 3.6f);
        EXPECT_EQ(hits[0]->colour, 0xc8c85032u);
        EXPECT_DOUBLE_EQ(hits[0]->time, -0.2);
        EXPECT_EQ(DelayedSounds(0.2), c.sounds);
    }
}

// A single burst throws 32 sparks and three sideways glints; the doubled
// upright one (632) 64 sparks and six glints that stretch upwards, wider
// and fainter. Each spark flies straight out: it ends 1.8 times as far from
// the centre as it starts, at most 0.72 x size away, and waits up to 0.2 s.
TEST_F(GlintBurstsTest, SparksAndGlintsFollowTheDoubledAndUprightSwitches) {
    struct Case {
        std::int32_t id;
        std::size_t sparks, glints;
        std::uint32_t glintColour;
        float reach;  // per unit of size
        bool vertical;
    };
    constexpr float s = 2;
    for (const Case& c :
         {Case{87, 32, 3, 0x78c85032, 7.5f, false}, Case{632, 64, 6, 0x5ac85032, 10, true}}) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        Create(c.id, s);
        const std::vector<CBillboard*> sparks = Made(0.4, 0xc8c85032);
        ASSERT_EQ(sparks.size(), c.sparks);
        for (const CBillboard* spark : sparks) {
            EXPECT_LE(spark->time, 0);
            EXPECT_GE(spark->time, -0.2);
            EXPECT_EQ(spark->zEnable, 0);
            float start = 0, end = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                start += std::pow(spark->param.position[k] - kAt[k], 2.0f);
                end += std::pow(spark->positionChannel.argA[k] - kAt[k], 2.0f);
            }
            EXPECT_NEAR(std::sqrt(end), 1.8f * std::sqrt(start), 1e-4f);
            EXPECT_LE(std::sqrt(end), 0.72f * s + 1e-4f);
            const float w = spark->sizeChannel.argA[0];
            EXPECT_FLOAT_EQ(spark->param.halfSize[0], 0.5f * w);
            EXPECT_GE(w, 0.15f);
            EXPECT_LT(w, 1.2f);
        }
        const std::vector<CBillboard*> glints = Made(0.2, c.glintColour);
        ASSERT_EQ(glints.size(), c.glints);
        const float reach = c.reach * s;
        for (const CBillboard* glint : glints) {
            EXPECT_FLOAT_EQ(glint->param.angle, -0.1f);
            const float thin = c.vertical ? glint->param.halfSize[0] : glint->param.halfSize[1];
            EXPECT_FLOAT_EQ(thin, reach / 20);
            EXPECT_FLOAT_EQ(c.vertical ? glint->sizeChannel.argA[1] : glint->sizeChannel.argA[0],
                            reach);
            EXPECT_FLOAT_EQ(c.vertical ? glint->sizeChannel.argA[0] : glint->sizeChannel.argA[1],
                            0);
        }
        std::vector<double> expected;
        for (const double d : {0.04, 0.08, 0.12})
            for (std::size_t n = 0; n < c.glints / 3; ++n) expected.push_back(d);
        const std::vector<double> delays = Delays(glints);
        for (std::size_t n = 0; n < expected.size(); ++n)
            EXPECT_NEAR(delays[n], expected[n], 1e-12);
    }
}

// The slash crosses the point along (sin r, cos r, 0) at r = the angle in
// radians; only a negative facing mirrors it, and -90 degrees is 270.
TEST_F(GlintBurstsTest, TheSlashAngleCountsNegativesFromThreeSixtyAndMirrorsOnlyForNegativeFacing) {
    struct Case {
        float angle, facing, degrees;
    };
    const Case cases[] = {{30, 0, 30},   {30, 1, 30},   {30, -1, 330},
                          {-90, 0, 270}, {270, 0, 270}, {-90, -2, 90}};
    constexpr float z = 2, f = 3;
    const float* p = kAt.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        SCOPED_TRACE(c.facing);
        reset_effect_list_for_testing();
        SpawnBlueSlash(p, z, c.angle, c.facing, f, 0.25);
        std::vector<CPrimitive*> slashes;
        for (CBillboard* b : Made(0.2, 0xc86464c8))
            if (auto* slash = dynamic_cast<CPrimitive*>(b)) slashes.push_back(slash);
        ASSERT_EQ(slashes.size(), 1u);
        const CPrimitive& slash = *slashes[0];
        const float rho = c.degrees * kPi / 180;
        const float reach = 5 * (z + f);
        EXPECT_NEAR(slash.param.angle, rho + kPi, 1e-4f);
        EXPECT_NEAR(slash.axis[0], std::sin(rho), 1e-5f);
        EXPECT_NEAR(slash.axis[1], std::cos(rho), 1e-5f);
        EXPECT_NEAR(slash.param.position[0], p[0] - reach * std::sin(rho), 1e-3f);
        EXPECT_NEAR(slash.positionChannel.argA[1], p[1] + reach * std::cos(rho), 1e-3f);
        EXPECT_EQ(slash.faceEye, 1);
        EXPECT_EQ(slash.lieAcrossAxis, 1);
        EXPECT_DOUBLE_EQ(slash.time, -0.25);
        EXPECT_FLOAT_EQ(slash.sizeChannel.argA[1], 2 * z * f);
    }
    // The flashes and sounds come 0.1 s after the slash.
    const std::vector<CBillboard*> flashes = Made(0.2, 0xc86464c8);
    std::vector<double> flashDelays;
    for (CBillboard* b : flashes)
        if (dynamic_cast<CPrimitive*>(b) == nullptr) flashDelays.push_back(-b->time);
    std::sort(flashDelays.begin(), flashDelays.end());
    ASSERT_EQ(flashDelays.size(), 2u);
    EXPECT_NEAR(flashDelays[0], 0.35, 1e-12);
    EXPECT_NEAR(flashDelays[1], 0.4, 1e-12);
    EXPECT_EQ(DelayedSounds(0.35), (std::vector<std::string>{"ef703", "ef908"}));
}

// 597: nine slashes of size 8 and length factor 6, 0.15 s apart, each
// through a point 1.2 units from the request's.
TEST_F(GlintBurstsTest, TheSlashFlurryMakesNineSlashesNearThePoint) {
    Create(597, 1);
    std::vector<CPrimitive*> slashes;
    for (CBillboard* b : Made(0.2, 0xc86464c8))
        if (auto* slash = dynamic_cast<CPrimitive*>(b)) slashes.push_back(slash);
    ASSERT_EQ(slashes.size(), 9u);
    std::vector<double> delays;
    for (const CPrimitive* slash : slashes) {
        delays.push_back(-slash->time);
        float mid2 = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const float mid = (slash->param.position[k] + slash->positionChannel.argA[k]) / 2;
            mid2 += (mid - kAt[k]) * (mid - kAt[k]);
        }
        EXPECT_NEAR(std::sqrt(mid2), 1.2f, 1e-3f);
        EXPECT_FLOAT_EQ(slash->sizeChannel.argA[1], 2 * 8 * 6.0f);
    }
    std::sort(delays.begin(), delays.end());
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(delays[i], 0.15 * double(i), 1e-12);
}

// Eight bursts on one point, 0.1 s apart, sixteen streaks each; a quiet
// volley sounds only "ef026", a loud one adds "ef300".
TEST_F(GlintBurstsTest, VolleysStackEightBurstsAndOnlyTheLoudOneAddsItsCrackle) {
    struct Case {
        std::int32_t id;
        std::vector<std::string> sounds;
    };
    const Case cases[] = {{492, {"ef026"}}, {566, {"ef026", "ef300"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        reset_effect_list_for_testing();
        Create(c.id, 2);
        std::vector<std::string> heard;
        for (const auto& [name, left] : g_soundThrottle) heard.push_back(name);
        EXPECT_EQ(heard, c.sounds);
        std::vector<double> bursts;
        for (const efEffect::CConcentrate* light : Listed<efEffect::CConcentrate>())
            bursts.push_back(-light->time);
        std::sort(bursts.begin(), bursts.end());
        ASSERT_EQ(bursts.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(bursts[i], 0.1 * double(i / 2), 1e-12);
        const std::vector<CBillboard*> streaks = Made(0.28, 0xf03232c8);
        ASSERT_EQ(streaks.size(), 128u);
        for (const CBillboard* streak : streaks) {
            const auto& primitive = dynamic_cast<const CPrimitive&>(*streak);
            EXPECT_FLOAT_EQ(primitive.axis[2], 0) << "in the x-y plane";
            EXPECT_EQ(primitive.param.position, kAt);
            // It flies back along its own direction.
            const float dx = primitive.positionChannel.argA[0] - kAt[0];
            const float dy = primitive.positionChannel.argA[1] - kAt[1];
            EXPECT_LT(dx * primitive.axis[0] + dy * primitive.axis[1], 0);
        }
    }
}

// 444 gathers its light at the value's height over the point, spins two
// rings opposite ways on the point and raises ten white streaks 0.025 s
// apart with alphas 100 to 149.
TEST_F(GlintBurstsTest, TheRaisedRingBurstGathersAboveAndSpinsRingsBelow) {
    constexpr float s = 2, h = 5;
    Create(444, s, h);
    const std::vector<efEffect::CConcentrate*> lights = Listed<efEffect::CConcentrate>();
    ASSERT_EQ(lights.size(), 2u);
    for (const efEffect::CConcentrate* light : lights)
        EXPECT_FLOAT_EQ(light->position[1], kAt[1] + h);
    const std::vector<CEffectModel*> rings = ModelsOfLife(0.6);
    ASSERT_EQ(rings.size(), 2u);
    std::vector<float> spins;
    for (const CEffectModel* ring : rings) {
        spins.push_back(ring->angleChannel.argA[0]);
        EXPECT_EQ(ring->param.position, kAt);
        EXPECT_EQ(ring->param.topColour, 0xffc83232u);
        EXPECT_EQ(ring->param.bottomColour, 0x32c83232u);
        EXPECT_FLOAT_EQ(ring->scaleChannel.argA[0], 1.2f * s);
    }
    std::sort(spins.begin(), spins.end());
    EXPECT_FLOAT_EQ(spins[0], -0.3f * kPi);
    EXPECT_FLOAT_EQ(spins[1], 0.3f * kPi);
    const std::vector<CEffectModel*> waves = ModelsOfLife(0.5);
    ASSERT_EQ(waves.size(), 3u);
    for (const CEffectModel* wave : waves)
        EXPECT_FLOAT_EQ(wave->param.position[1], kAt[1] + h + 0.1f);
    std::vector<double> streakDelays;
    for (CBillboard* b : Particles(5))
        if ((b->param.colour & 0x00ffffff) == 0x00ffffff && b->param.colour >> 24 >= 100 &&
            b->param.colour >> 24 < 150 && b->param.halfSize[0] == 1) {
            EXPECT_GE(b->life, 0.35);
            EXPECT_LT(b->life, 0.5);
            streakDelays.push_back(-b->time);
            EXPECT_EQ(b->param.position, kAt);
        }
    std::sort(streakDelays.begin(), streakDelays.end());
    ASSERT_EQ(streakDelays.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(streakDelays[i], 0.025 * double(i), 1e-12);
}

// 596: ten deep blue balls of the value's size on a ring of the scale's
// radius.
TEST_F(GlintBurstsTest, TheDeepBlueSprayRingsThePointAtTheScale) {
    Create(596, 3, 0.5f);
    const std::vector<CBillboard*> balls = Made(1.0, 0x500000ff);
    ASSERT_EQ(balls.size(), 10u);
    for (const CBillboard* ball : balls) {
        const float dx = ball->param.position[0] - kAt[0];
        const float dz = ball->param.position[2] - kAt[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3, 1e-4f);
        EXPECT_FLOAT_EQ(ball->param.position[1], kAt[1]);
    }
}

// 721: the ring hit and the impact sounds wait 0.2 s.
TEST_F(GlintBurstsTest, TheKnifeGridBurstsRingHitAndSoundsWaitAFifthOfASecond) {
    Create(721, 5);
    const std::vector<efEffect::CRotateHit*> hits = Listed<efEffect::CRotateHit>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0]->size, 6);
    EXPECT_EQ(hits[0]->colour, 0xf0c83232u);
    EXPECT_DOUBLE_EQ(hits[0]->time, -0.2);
    EXPECT_EQ(DelayedSounds(0.2), (std::vector<std::string>{"ef060", "ef061", "ef073", "ef810"}));
}

}  // namespace
