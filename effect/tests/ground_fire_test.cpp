// The ground fire: its warm-up, its stops, and the wobbling bubble path.
#include "effect/ground_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/effect_dispatcher.h"
#include "effect/tests/effect_fixture.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

class GroundFireTest : public effect_testing::EffectDeviceTest {};

constexpr float kAt[3] = {0, 0, 10};

bool Listed(const CEffect* effect) {
    return std::find(g_effects.begin(), g_effects.end(), effect) != g_effects.end();
}

TEST_F(GroundFireTest, TheFlamesWarmUpToPuffsOfEveryAgeAndComeBackUnregistered) {
    CEffect* fire = StartEffect(282, kAt, 1.0f);
    ASSERT_NE(dynamic_cast<efEffect::CGroundFire*>(fire), nullptr);
    EXPECT_FALSE(Listed(fire));
    EXPECT_NEAR(fire->time, 0.6, 1e-9);
    // One puff per 0.06 s tick of the 0.6 s run, each as old as it would be
    // had the fire been burning all along.
    std::vector<double> ages;
    for (CBillboard* puff : Particles(5)) ages.push_back(puff->time);
    std::sort(ages.begin(), ages.end());
    ASSERT_GE(ages.size(), 9u);
    ASSERT_LE(ages.size(), 10u);
    EXPECT_LT(ages.front(), 0.1);
    EXPECT_GT(ages.back(), 0.5);
    EXPECT_EQ(static_cast<efEffect::CGroundFire*>(fire)->warmUpAge, 0.0f);
    delete fire;
}

TEST_F(GroundFireTest, TheSmokeWarmsUpThreeSecondsOnTheLowLayer) {
    CEffect* fire = StartEffect(283, kAt, 1.0f);
    ASSERT_NE(fire, nullptr);
    EXPECT_GE(Particles(2).size(), 49u);
    EXPECT_TRUE(Particles(5).empty());
    auto* smoke = static_cast<efEffect::CGroundFire*>(fire);
    EXPECT_FLOAT_EQ(smoke->rise, 27.0f);
    EXPECT_EQ(smoke->colour, 0xa0a0a0a0u);
    delete fire;
}

TEST_F(GroundFireTest, OnlyATransparentColourOrAlphaZeroStopsIt) {
    struct Case {
        const char* name;
        void (*apply)(CEffect&);
        bool stops;
    };
    const Case cases[] = {
        {"never stopped", [](CEffect&) {}, false},
        {"colour 0x01000000", [](CEffect& e) { e.SetParam2(0x01000000); }, false},
        {"colour 0x00ffffff", [](CEffect& e) { e.SetParam2(0x00ffffff); }, true},
        {"alpha 1", [](CEffect& e) { e.SetParam3(1); }, false},
        {"alpha 0", [](CEffect& e) { e.SetParam3(0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_effect_list_for_testing();
        CEffect* fire = StartEffect(282, kAt, 1.0f);
        fire->RegisterEffect(1);
        fire->flags |= CEffect::kKept;
        UpdateAllEffects(0);
        c.apply(*fire);
        for (int i = 0; i < 30; ++i) UpdateAllEffects(0.5);
        EXPECT_EQ(Listed(fire), !c.stops);
        EXPECT_EQ(static_cast<efEffect::CGroundFire*>(fire)->colour, 0xa0c85032u);
        fire->Unregister();
        delete fire;
    }
}

TEST_F(GroundFireTest, AnUnregisteredFireShowsOnlyItsWarmUpPuffs) {
    CEffect* fire = StartEffect(282, kAt, 1.0f);
    const std::size_t warm = AllParticles();
    UpdateAllEffects(0);
    UpdateAllEffects(0.3);
    EXPECT_LT(AllParticles(), warm);
    delete fire;
}

TEST_F(GroundFireTest, TheWobbleSwaysOneAndAHalfTimesAndEndsOnTheTarget) {
    const float from[3] = {0, 0, 0};
    const float to[3] = {0, 4, 0};
    const float sway[3] = {1, 0, 0};
    float out[3];
    struct Case {
        double time, life;
        float x, y;
    };
    // x = (0.2 + 0.8 u) sin(3 pi u); y = 4 u; a life of 0 or less is over.
    const Case cases[] = {{0, 1, 0, 0},       {1.0 / 6, 1, (0.2f + 0.8f / 6) * 1.0f, 4.0f / 6},
                          {0.5, 1, -0.6f, 2}, {1, 1, 0, 4},
                          {0.3, 0, 0, 4},     {0.3, -1, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_TRUE(TweenVec3ToWobble(out, from, c.time, c.life, EaseLinear, to, sway));
        EXPECT_NEAR(out[0], c.x, 1e-5f);
        EXPECT_NEAR(out[1], c.y, 1e-5f);
        EXPECT_EQ(out[2], 0);
    }
}

TEST_F(GroundFireTest, ABubbleRisesFourSizesAndSwaysAside) {
    SpawnRisingBubble(kAt, 2.0f);
    const std::vector<CBillboard*> bubbles = Particles(5);
    ASSERT_EQ(bubbles.size(), 1u);
    const CBillboard& b = *bubbles[0];
    EXPECT_EQ(b.positionChannel.tween, &TweenVec3ToWobble);
    EXPECT_FLOAT_EQ(b.positionChannel.argA[1], 8.0f);
    const float side = std::fabs(b.positionChannel.argB[0]);
    EXPECT_GE(side, 0.6f * 2);
    EXPECT_LE(side, 1.0f * 2);
    EXPECT_EQ(b.param.colour, 0xc8c86496u);
}

}  // namespace
