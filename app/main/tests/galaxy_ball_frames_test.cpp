// The galaxy ball in the running program, off-screen: effect 424 started by
// number in the effect test over an otherwise empty effect list; by 2.5 s
// its ball hangs 12 units above the target inside its spinning discs, where
// the camera projects it.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/spells/galaxy_ball.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFourHundredTwentyFourHangsAGalaxyBallOverItsTarget) {
    RunEffectTest(0, "", [&](double& at) {
        // Only the ball draws: the script's own samples go first.
        ClearAllEffects();
        RunFrameAt(at += 1.0 / 30);
        // Ten units to the player's left, on the water.
        ASSERT_TRUE(StartEffect(424, "-10, 0, 0, 1, false")) << LogText();
        const efEffect::CGalaxyBall* ball = FindEffect<efEffect::CGalaxyBall>();
        ASSERT_NE(ball, nullptr);
        const std::array<float, 3> centre = ball->centre;

        const app::captured_picture_t shown = ShowFrames(at, 75, "effect_424_galaxy_ball.png");
        ASSERT_EQ(FindEffect<efEffect::CGalaxyBall>(), ball) << "it lasts to 3.7 s";

        const float target[3] = {centre[0], centre[1] - 12, centre[2]};
        const float aside[3] = {centre[0] - 30, centre[1] + 10, centre[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(centre.data()), 20), 300)
            << "the ball and its discs";
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(target), 15), 100) << "the core glow";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 15), 20) << "nothing far aside";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
