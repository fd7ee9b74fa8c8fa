// The flying shots' particles: the wisps' own alpha and drift, the tube's
// widening and its clean failure, and the spark burst's alphas and light.
#include "effect/toolkit/arrow_spawners.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/effect_lights.h"

namespace {

using effect_testing::Particles;

// The tests call the spawners directly and read the start values and channel targets of what they
// return or leave in layer 5, without running any frames. Random values are checked against their
// bounds. One test runs without the device fixture, to see what remains in the effect list when a
// tube can't be built.
constexpr float kAt[3] = {1, 2, 10};

class ArrowSpawnersTest : public effect_testing::EffectDeviceTest {};

TEST_F(ArrowSpawnersTest, WispsShowTheirOwnAlphaBesideTheLineAndDriftBack) {
    // Position and life vary from wisp to wisp, so twenty are made and each is held to the bounds.
    for (int i = 0; i < 20; ++i) {
        CPrimitive* wisp = SpawnTrailWisp({1, 2, 10}, {0, 0, 1},
                                          {200 / 255.0f, 80 / 255.0f, 50 / 255.0f, 0}, 2, 1);
        ASSERT_NE(wisp, nullptr);
        const std::uint32_t alpha = wisp->param.colour >> 24;
        EXPECT_GE(alpha, 153u) << "0.6 of 255, whatever alpha was given";
        EXPECT_EQ(wisp->param.colour & 0xffffff, 0xc85032u);
        // Square to the flight line, 0.7 to 0.9 of the spread out.
        EXPECT_NEAR(wisp->param.position[2], 10, 1e-5);
        // The flight line runs along z through (1, 2), so the distance from it is measured in x
        // and y. With a spread of 2 the bounds are 0.7 x 2 = 1.4 and 0.9 x 2 = 1.8.
        const float out = std::hypot(wisp->param.position[0] - 1, wisp->param.position[1] - 2);
        EXPECT_GE(out, 1.4f - 1e-5f);
        EXPECT_LE(out, 1.8f + 1e-5f);
        EXPECT_LT(wisp->positionChannel.argA[2], 10 - 2 + 1e-5f) << "drifts back along the line";
        EXPECT_EQ(wisp->lieAcrossAxis, 1);
        EXPECT_EQ(wisp->faceEye, 1);
        EXPECT_GE(wisp->life, 0.14 - 1e-9);
        EXPECT_LE(wisp->life, 0.21 + 1e-9);
    }
}

TEST_F(ArrowSpawnersTest, TubeWidensAroundTheLine) {
    CEffectModel* tube = SpawnTrailTube({1, 2, 10}, {1, 0, 0}, {1, 0.5f, 0.25f, 0}, 2);
    ASSERT_NE(tube, nullptr);
    EXPECT_DOUBLE_EQ(tube->life, 0.225);
    EXPECT_EQ(tube->param.topColour >> 24, 150u);
    EXPECT_EQ(tube->param.bottomColour >> 24, 100u);
    EXPECT_FLOAT_EQ(tube->scaleChannel.argA[1], 6);
    EXPECT_EQ(tube->axis, (std::array<float, 3>{1, 0, 0}));
}

TEST(ArrowSpawnersWithoutDeviceTest, ATubeWithoutItsCylinderLeavesNothing) {
    reset_effect_list_for_testing();
    EXPECT_EQ(SpawnTrailTube({1, 2, 10}, {1, 0, 0}, {1, 1, 1, 0}, 2), nullptr);
    // A failed tube may leave an empty slot in the list, but not an effect.
    for (const CEffect* effect : g_effects) EXPECT_EQ(effect, nullptr);
    reset_effect_list_for_testing();
}

TEST_F(ArrowSpawnersTest, SparkBurstOfAClearColourStillShowsAndLights) {
    SpawnSparkBurst(kAt, 0x00c86432, 2);
    const std::vector<CBillboard*> sparks = Particles(5);
    ASSERT_EQ(sparks.size(), 24u);
    for (const CBillboard* spark : sparks) {
        // The given colour has alpha 0. The sparks replace it with their own, while the light
        // below keeps the 0.
        const std::uint32_t alpha = spark->param.colour >> 24;
        EXPECT_GE(alpha, 128u);
        EXPECT_LE(alpha, 254u);
        EXPECT_EQ(spark->param.colour & 0xffffff, 0xc86432u);
        EXPECT_GE(spark->positionChannel.argA[1], kAt[1]) << "always upwards";
    }
    ASSERT_EQ(efEffect::g_effectLights.size(), 1u);
    EXPECT_FLOAT_EQ(efEffect::g_effectLights.front()->light.diffuse.a, 0);
}

}  // namespace
