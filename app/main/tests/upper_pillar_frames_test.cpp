// The upper-cut pillar in the running program, off-screen: the sample
// title's effect test starts effect 43 beside the player, and its tubes and
// streaks rise from the point where the camera projects it.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/effect_list.h"
#include "effect/effect_model.h"
#include "effect/upper_pillar.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFortyThreeRaisesAnUpperCutPillarBesideThePlayer) {
    // Ten units to the player's right, on the floor, twice the normal size.
    RunEffectTest(43, "10, 0, 0, 2, false", [&](double& at) {
        const efEffect::CUpper* pillar = FindEffect<efEffect::CUpper>();
        ASSERT_NE(pillar, nullptr);
        EXPECT_EQ(pillar->colour, 0xc8643296u);
        const std::array<float, 3> point = pillar->position;

        // A tube every 0.05 s: four frames of 1/30 s stand two or three.
        const app::captured_picture_t shown = ShowFrames(at, 4, "effect_43_upper_pillar.png");
        EXPECT_GE(CountEffects<CEffectModel>(), 2) << "the pillar's tubes stand";

        // The same frame without the effects: what the pillar drew changes
        // above its point and not far beside it.
        const float above[3] = {point[0], point[1] + 3, point[2]};
        const float aside[3] = {point[0] - 40, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 20), 100)
            << "the tubes above the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the pillar nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
