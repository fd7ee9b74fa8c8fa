// The orbs, the black hole and the vortex: where the balls sit, the colour
// variants, when the black hole lights its parts, and the spiral path.
#include "effect/spells/vortex_orbs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"

namespace {

using efEffect::CBlackHole;
using effect_testing::Particles;

// Unequal coordinates, so an offset on the wrong axis cannot cancel out.
constexpr float kAt[3] = {1, 2, 10};

class VortexOrbsTest : public effect_testing::EffectDeviceTest {
protected:
    // The base SetUp runs first so that the view written here is the one the tests see. The camera
    // is shared state, and the ring of balls takes its plane from it.
    void SetUp() override {
        EffectDeviceTest::SetUp();
        // A camera looking straight along z.
        SEffectCamera& camera = EffectCamera();
        camera.viewDir = {0, 0, 1};
        camera.viewRight = {1, 0, 0};
    }
};

TEST_F(VortexOrbsTest, TheSpheresLowestLatitudeSitsOnTheBottomPole) {
    SpawnEffect128(kAt, 0, 3);
    const std::vector<CBillboard*> balls = Particles(5);
    ASSERT_EQ(balls.size(), 180u + 3u);
    // At latitude -90 the circle has radius 0, so the first six balls fall on one point. Six a
    // latitude make 30 latitudes of 180 balls, and steps of 6 degrees from -90 end at 84.
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_NEAR(balls[j]->param.position[0], kAt[0], 1e-5) << j;
        EXPECT_NEAR(balls[j]->param.position[1], kAt[1] - 3, 1e-5) << j;
        EXPECT_NEAR(balls[j]->param.position[2], kAt[2], 1e-5) << j;
    }
    // The highest latitude is 84 degrees: no ball on the top pole.
    EXPECT_NEAR(balls[179]->param.position[1], kAt[1] + 3 * std::sin(84 * 3.14159265f / 180), 1e-4);
}

TEST_F(VortexOrbsTest, ColourVariantsOfTheTwoOrbs) {
    struct Case {
        std::int32_t variant;
        std::uint32_t sphere, ring;
    };
    // Variants 1, 2 and 6 colour both orbs alike. Variant 7 keeps the sphere's default but gives
    // the ring variant 2's colour; 0 and 8 show the defaults of both.
    const Case cases[] = {{1, 0xe6c83232, 0xe6c83232}, {2, 0xff3232c8, 0xff3232c8},
                          {6, 0xb4c86432, 0xb4c86432}, {7, 0xa0ffffff, 0xff3232c8},
                          {0, 0xa0ffffff, 0xa06464c8}, {8, 0xa0ffffff, 0xa06464c8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        reset_effect_list_for_testing();
        SpawnEffect128(kAt, c.variant, 1);
        for (const CBillboard* particle : Particles(5)) ASSERT_EQ(particle->param.colour, c.sphere);
        // The sphere's particles share layer 5 with the ring's, so the list is emptied before the
        // second orb is counted.
        reset_effect_list_for_testing();
        SpawnEffect688(kAt, c.variant, 1);
        ASSERT_EQ(Particles(5).size(), 60u + 3u);
        for (const CBillboard* particle : Particles(5)) ASSERT_EQ(particle->param.colour, c.ring);
    }
}

TEST_F(VortexOrbsTest, TheBallRingFacesACameraAlongZ) {
    SpawnEffect688(kAt, 0, 2);
    const std::vector<CBillboard*> balls = Particles(5);
    ASSERT_GE(balls.size(), 60u);
    // Ball 0 is at the top of the ring: (sin 0, cos 0) times the radius of 2.
    EXPECT_NEAR(balls[0]->param.position[0], kAt[0], 1e-5);
    EXPECT_NEAR(balls[0]->param.position[1], kAt[1] + 2, 1e-5);
    for (std::size_t i = 0; i < 60; ++i) {
        // With the view along z the ring lies in the x-y plane, so the depth of its balls never
        // changes.
        EXPECT_NEAR(balls[i]->param.position[2], kAt[2], 1e-5) << i;
        const float dx = balls[i]->param.position[0] - kAt[0];
        const float dy = balls[i]->param.position[1] - kAt[1];
        EXPECT_NEAR(std::hypot(dx, dy), 2, 1e-4) << i;
    }
    // A quarter round: the ring runs clockwise as seen, (sin, cos).
    EXPECT_NEAR(balls[15]->param.position[0], kAt[0] + 2, 1e-4);
}

TEST_F(VortexOrbsTest, ABlackHoleLightsItsPartsOnceOnTheStepPastOneHundredth) {
    // A life of 1 s and no delay. The updates below take it to 0, 0.5, 0.6 and 1.1 s.
    auto* hole = new CBlackHole(kAt, 4, 1.0, 0);
    // Counts by type over the global list, since the hole hands out no pointer to the ball it
    // creates.
    const auto thunderBalls = [] {
        std::size_t n = 0;
        for (CEffect* effect : g_effects) n += dynamic_cast<CThunderBall*>(effect) != nullptr;
        return n;
    };
    UpdateAllEffects(0);
    EXPECT_EQ(thunderBalls(), 0u);
    EXPECT_TRUE(Particles(6).empty());
    UpdateAllEffects(0.5);  // the first real step
    EXPECT_EQ(thunderBalls(), 1u);
    EXPECT_EQ(Particles(6).size(), 2u);
    // The time is still past the threshold, so unchanged counts show that the parts are lit once
    // and not on each step.
    UpdateAllEffects(0.1);
    EXPECT_EQ(thunderBalls(), 1u);
    EXPECT_EQ(Particles(6).size(), 2u);

    std::vector<SEffectRect> records;
    // The hole is read through its pointer only here, while it is still within its life. After the
    // last update the test searches the list by type instead.
    hole->CollectRecords(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_GT(records[0].x1 - records[0].x0, 0);
    UpdateAllEffects(0.5);  // the carrier's life of 1 s is over
    for (CEffect* effect : g_effects) EXPECT_EQ(dynamic_cast<CBlackHole*>(effect), nullptr);
}

TEST_F(VortexOrbsTest, TheSpiralStartsOnItsCircleAndEndsRaisedOnTheBase) {
    const float base[3] = {1, 2, 3};
    // A bearing of 90 degrees puts the whole radius on x, so the bearing is measured from the z
    // axis.
    const float arg[3] = {3.14159265f / 2, 6, 5};  // bearing, radius, rise
    float out[3];
    AnimSpiralIn(out, base, 0, 1, EaseLinear, arg, nullptr);
    // At time 0 the point is on the circle at the base's height: (7, 2, 3).
    EXPECT_NEAR(out[0], 1 + 6, 1e-5);
    EXPECT_NEAR(out[1], 2, 1e-6);
    EXPECT_NEAR(out[2], 3, 1e-5);
    // At the full duration the radius has shrunk to 0 and the rise is complete, giving (1, 7, 3);
    // the true result marks the path as finished.
    EXPECT_TRUE(AnimSpiralIn(out, base, 1, 1, EaseLinear, arg, nullptr));
    EXPECT_NEAR(out[0], 1, 1e-5);
    EXPECT_NEAR(out[1], 2 + 5, 1e-5);
    EXPECT_NEAR(out[2], 3, 1e-5);
}

TEST_F(VortexOrbsTest, TheVortexMakesTenRingsThreeHundredPuffsAndTwentyFiveSparkles) {
    SpawnEffect678(kAt, 1);
    std::size_t rings = 0;
    for (CEffect* effect : g_effects) {
        if (auto* ring = dynamic_cast<CEffectModel*>(effect)) {
            // Each ring starts 0.1 s after the one before, so the tenth waits 0.9 s. Using the
            // running count as the index relies on the list keeping the order of creation.
            EXPECT_NEAR(ring->time, -0.1 * double(rings), 1e-12);
            ++rings;
        }
    }
    EXPECT_EQ(rings, 10u);
    EXPECT_EQ(Particles(2).size(), 300u);
    EXPECT_EQ(Particles(5).size(), 25u);
}

}  // namespace
