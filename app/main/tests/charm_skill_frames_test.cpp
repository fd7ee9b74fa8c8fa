// The charm skill's thrust in the running program, off-screen: the sample
// title's effect test starts effect 556 beside the player, and its cone,
// tubes and sparks show along the thrust where the camera projects it.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/charm_skill.h"
#include "effect/toolkit/effect_model.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFiveFiftySixThrustsACharmSkillBesideThePlayer) {
    // Ten units to the player's right, on the floor, size 2: the effect
    // test passes no angle, so the thrust runs along +z for 10 units.
    RunEffectTest(556, "10, 0, 0, 2, false", [&](double& at) {
        const efEffect::CCharmSkill7* thrust = FindEffect<efEffect::CCharmSkill7>();
        ASSERT_NE(thrust, nullptr);
        EXPECT_EQ(thrust->length, 10);
        const std::array<float, 3> point = thrust->position;

        // A tube pair every 0.02 s: four frames of 1/30 s make six pairs
        // beside the cone.
        const app::captured_picture_t shown = ShowFrames(at, 4, "effect_556_charm_skill.png");
        EXPECT_GE(CountEffects<CEffectModel>(), 7) << "the cone and the tubes stand";

        // The same frame without the effects: what the thrust drew changes
        // along it and not far beside it.
        const float along[3] = {point[0], point[1] + 1, point[2] + 4};
        const float aside[3] = {point[0] - 40, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(along), 30), 100)
            << "the sparks and tubes along the thrust";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the thrust nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
