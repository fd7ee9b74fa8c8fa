// The smoke cloud's puffs (count, start times, greys, alphas, the disc
// facing the camera) and the rising-spiral tween.
#include "effect/fire/smoke_cloud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/engine/growth_curves.h"
#include "effect/tests/effect_fixture.h"
#include "effect/toolkit/smoke_effects.h"

namespace {

using effect_testing::Listed;
using effect_testing::Particles;

constexpr float kAt[3] = {4, -2, 7};

class SmokeCloudTest : public effect_testing::EffectDeviceTest {};

TEST_F(SmokeCloudTest, SixHundredPuffsFromHalfASecondInAlternatingGreys) {
    StartEffectAt(4, kAt);
    EXPECT_EQ(Listed<efEffect::CSmokeBall>().size(), 1u);
    const std::vector<CBillboard*> puffs = Particles(2);
    ASSERT_EQ(puffs.size(), 600u);
    for (std::size_t i = 0; i < puffs.size(); ++i) {
        SCOPED_TRACE(i);
        const CBillboard& puff = *puffs[i];
        const std::size_t k = i / 3;
        EXPECT_NEAR(puff.time, -0.5 - 0.005 * static_cast<double>(k), 1e-9);
        EXPECT_EQ(puff.param.colour & 0xFFFFFFu, k % 2 == 0 ? 0xb4b4b4u : 0xf0f0f0u);
        const std::uint32_t alpha = puff.param.colour >> 24;
        EXPECT_GE(alpha, 140u);
        EXPECT_LE(alpha, 199u);
        EXPECT_EQ(puff.colour >> 24, 0u) << "fades in from nothing";
    }
    EXPECT_NEAR(puffs.back()->time, -1.495, 1e-9);
}

TEST_F(SmokeCloudTest, TheDiscLiesTenUnitsTowardsTheCamera) {
    // Looking along z, straight down, straight up (the turn's fallback) and
    // askew.
    const gpu::Vector3 views[] = {{0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0.6f, 0, -0.8f}};
    for (const gpu::Vector3& view : views) {
        SCOPED_TRACE(testing::Message() << view.x << "," << view.y << "," << view.z);
        reset_effect_list_for_testing();
        EffectCamera().viewDir = view;
        SpawnSmokeCloud(kAt);
        const std::vector<CBillboard*> puffs = Particles(2);
        ASSERT_EQ(puffs.size(), 600u);
        float furthest = 0;
        for (CBillboard* puff : puffs) {
            const float d[3] = {puff->param.position[0] - kAt[0], puff->param.position[1] - kAt[1],
                                puff->param.position[2] - kAt[2]};
            const float towards = -(d[0] * view.x + d[1] * view.y + d[2] * view.z);
            EXPECT_NEAR(towards, 10, 1e-3);
            const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            furthest = std::max(furthest, std::sqrt(squared - towards * towards));
        }
        EXPECT_LE(furthest, 30.001f) << "the disc's radius";
        EXPECT_GT(furthest, 15.0f);
    }
}

TEST_F(SmokeCloudTest, TheSpiralEndsOneAndAHalfTurnsRoundAtFullHeight) {
    const float from[3] = {1, 2, 3};
    const float spiral[3] = {0.5f, 4, 6};  // start angle, radius, height
    const float end = 0.5f + 3 * 3.14159265f;
    struct Case {
        double time, life;
        EaseFunction curve;
        float q;  // the share of the turn and rise
    };
    const Case cases[] = {{0.3, 1, EaseAlwaysOne, 1},
                          {0, 0, EaseLinear, 1},  // a life of 0 counts as over
                          {0.5, 1, EaseLinear, 0.25f},
                          {0, 1, EaseLinear, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        float out[3];
        EXPECT_TRUE(TweenSpiralRise(out, from, c.time, c.life, c.curve, spiral, nullptr));
        const float theta = 0.5f + (end - 0.5f) * c.q;
        EXPECT_NEAR(out[0], 1 + 4 * std::sin(theta), 1e-5);
        EXPECT_NEAR(out[1], 2 + 6 * c.q, 1e-5);
        EXPECT_NEAR(out[2], 3 + 4 * std::cos(theta), 1e-5);
    }
}

}  // namespace
