// A poison cloud in the running program, off-screen: the sample title's
// effect test starts effect 34 in front of the player on its left as it
// opens, and its smoke shows in the game picture over the cloud's point.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/spells/poison_cloud.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, TheEffectTestOpensWithAVioletPoisonCloud) {
    RunEffectTest(0, "", [&](double& at) {
        const efEffect::CBatPoison* cloud = FindEffect<efEffect::CBatPoison>();
        ASSERT_NE(cloud, nullptr) << "the scene's script started effect 34" << LogText();
        EXPECT_EQ(cloud->smokeColour, 0xa0c86496u);
        EXPECT_EQ(cloud->bubbleColour, 0x78c86496u);
        EXPECT_FLOAT_EQ(cloud->size, 2);
        const std::array<float, 3> point = cloud->position;

        // A third of a second of smoke welling up over the point.
        const app::captured_picture_t shown = ShowFrames(at, 10, "effect_34_poison_cloud.png");
        EXPECT_FALSE(Logged("File not found.")) << LogText();

        // The same frame without the effects: what the cloud drew changes.
        const float over[3] = {point[0], point[1] + 4, point[2]};
        const float aside[3] = {point[0] - 40, point[1] + 30, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(over), 20), 100) << "smoke over the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 12), 10) << "far beside it";
    });
}

}  // namespace
