// The ground fire: its warm-up, its stops, and the wobbling bubble path.
#include "effect/fire/ground_fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/sound_throttle.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/billboard_variants.h"

namespace {

using effect_testing::AllParticles;
using effect_testing::Particles;

class GroundFireTest : public effect_testing::EffectDeviceTest {};

constexpr float kAt[3] = {0, 0, 10};

// Compares addresses only and never reads through the pointer.
bool Listed(const CEffect* effect) {
    return std::find(g_effects.begin(), g_effects.end(), effect) != g_effects.end();
}

TEST_F(GroundFireTest, TheFlamesWarmUpToPuffsOfEveryAgeAndComeBackUnregistered) {
    CEffect* fire = StartEffect(282, kAt, 1.0f);
    ASSERT_NE(dynamic_cast<efEffect::CGroundFire*>(fire), nullptr);
    // The fire comes back outside the effect list, so the test owns it and has to delete it.
    EXPECT_FALSE(Listed(fire));
    EXPECT_NEAR(fire->time, 0.6, 1e-9);
    // One puff per 0.06 s tick of the 0.6 s run, each as old as it would be
    // had the fire been burning all along.
    std::vector<double> ages;
    for (CBillboard* puff : Particles(5)) ages.push_back(puff->time);
    std::sort(ages.begin(), ages.end());
    // 0.6 / 0.06 is 10 ticks, but the last one falls right on the end of the run, where rounding
    // can drop it, so 9 is accepted too.
    ASSERT_GE(ages.size(), 9u);
    ASSERT_LE(ages.size(), 10u);
    // The youngest and oldest ages show that the puffs are spread over the run and were not all
    // born at the moment of creation.
    EXPECT_LT(ages.front(), 0.1);
    EXPECT_GT(ages.back(), 0.5);
    EXPECT_EQ(static_cast<efEffect::CGroundFire*>(fire)->warmUpAge, 0.0f);
    delete fire;
}

TEST_F(GroundFireTest, TheSmokeWarmsUpThreeSecondsOnTheLowLayer) {
    CEffect* fire = StartEffect(283, kAt, 1.0f);
    ASSERT_NE(fire, nullptr);
    // The smoke goes to layer 2 and leaves layer 5, where the flames of 282 put their puffs,
    // empty.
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
    // The two colours part alpha from the rest: 0x01000000 is black with alpha 1 and keeps
    // burning, 0x00ffffff is white with alpha 0 and stops. Only the top byte decides.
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
        // The fire is read and deleted below even when it has stopped and left the list, so the
        // list must not free it. The flag has to be set before the updates that may end it.
        fire->flags |= CEffect::kKept;
        UpdateAllEffects(0);
        c.apply(*fire);
        // 15 s in all, so a stop may take a while to remove the fire, and a fire that was not
        // stopped must still be listed after that time.
        for (int i = 0; i < 30; ++i) UpdateAllEffects(0.5);
        EXPECT_EQ(Listed(fire), !c.stops);
        // Neither setter touches the colour field, not even the one that is handed a colour.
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
    // Updating the list ages the warm-up puffs, and the oldest run out within 0.3 s. The fire
    // itself is not on the list, so it adds none to replace them and the count falls.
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
        // The tween returns true in every case, also when the life is already over and it just
        // writes the target.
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
    // The sway may go to either side, so only its size is checked: 0.6 to 1 times the bubble's
    // size, 1.2 to 2 here.
    const float side = std::fabs(b.positionChannel.argB[0]);
    EXPECT_GE(side, 0.6f * 2);
    EXPECT_LE(side, 1.0f * 2);
    EXPECT_EQ(b.param.colour, 0xc8c86496u);
}

TEST_F(GroundFireTest, TheBubbleHitBurstsIntoFlashesSparksRingsAndBubblesFlyingOut) {
    const float s = 2;
    // The hit hands nothing back to hold or delete; what it spawned is found through the layer.
    EXPECT_EQ(StartEffect(287, kAt, s), nullptr);
    std::vector<CBillboard*> flashes, sparks, rings, bubbles;
    for (CBillboard* p : Particles(5)) {
        // Each kind of part has its own colour, which is how they are told apart. A part in
        // another colour fails the test instead of being passed over.
        switch (p->param.colour) {
            case 0xdc3232c8:
                flashes.push_back(p);
                break;
            case 0x8c6464c8:
                sparks.push_back(p);
                break;
            case 0x646464c8:
                rings.push_back(p);
                break;
            case 0xa0ffffff:
                bubbles.push_back(p);
                break;
            default:
                ADD_FAILURE() << std::hex << p->param.colour;
        }
    }
    ASSERT_EQ(flashes.size(), 3u);
    const float grown[3] = {0.4f * s, 0.9f * s, 1.2f * s};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(flashes[i]->sizeChannel.argA[0], grown[i]);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->time, 0);
    EXPECT_EQ(rings[1]->time, -0.05);
    // Sparks fly 1.2 to 1.8 x 1.1 x s, bubbles 1.2 to 1.8 x 1.4 x s; the
    // first ten bubbles are twice the size of the last ten.
    ASSERT_EQ(sparks.size(), 8u);
    ASSERT_EQ(bubbles.size(), 20u);
    // argA is the end point in world space, so the distance flown is measured from the hit's
    // position.
    auto reach = [](const CBillboard* p) {
        const auto& to = p->positionChannel.argA;
        return std::hypot(to[0] - kAt[0], to[1] - kAt[1], to[2] - kAt[2]);
    };
    for (const CBillboard* spark : sparks) {
        // At scale 2 the sparks end 2.64 to 3.96 away and the bubbles below 3.36 to 5.04; the 1e-4
        // allows for float rounding.
        EXPECT_GE(reach(spark), 1.2f * 1.1f * s - 1e-4f);
        EXPECT_LE(reach(spark), 1.8f * 1.1f * s + 1e-4f);
        // Each spark starts at once or up to 0.03 s late.
        EXPECT_LE(spark->time, 0);
        EXPECT_GT(spark->time, -0.03);
        EXPECT_NE(dynamic_cast<const CPrimitive*>(spark), nullptr);
    }
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(reach(bubbles[i]), 1.2f * 1.4f * s - 1e-4f);
        EXPECT_LE(reach(bubbles[i]), 1.8f * 1.4f * s + 1e-4f);
        // Relies on the bubbles being listed in the order they were spawned. Half sizes run from
        // 0.28 to 0.42 for the first ten and from 0.14 to 0.21 for the rest.
        const float q = i < 10 ? 1.0f : 0.5f;
        EXPECT_GE(bubbles[i]->param.halfSize[0], 0.28f * q - 1e-6f);
        EXPECT_LT(bubbles[i]->param.halfSize[0], 0.42f * q);
        EXPECT_EQ(bubbles[i]->zEnable, 0);
    }
    EXPECT_TRUE(g_soundThrottle.contains("sb002"));
    EXPECT_TRUE(g_soundThrottle.contains("sb005"));
}

}  // namespace
