// The skill hit column in the running program, off-screen: the sample
// title's effect test starts effect 181 beside the player, and the column's
// cones and rings rise from the floor where the camera projects them.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/skill_hit_column.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectOneEightyOneRaisesASkillColumnBesideThePlayer) {
    // Ten units to the player's right, on the floor, at scale 10: the
    // column's reach is 12 units.
    RunEffectTest(181, "10, 0, 0, 10, false", [&](double& at) {
        const efEffect::CSkillHit10* column = FindEffect<efEffect::CSkillHit10>();
        ASSERT_NE(column, nullptr);
        const std::array<float, 3> point = column->position;
        EXPECT_FLOAT_EQ(column->reach, 12);

        // After 0.2 s the base cones have opened and the travelling cones
        // climb through the lower half of the reach.
        const app::captured_picture_t shown = ShowFrames(at, 6, "effect_181_skill_column.png");
        EXPECT_GE(CountEffects<CEffectModel>(), 4) << "base and travelling cones";

        const float rising[3] = {point[0], point[1] + 3, point[2]};
        const float aside[3] = {point[0] - 60, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(rising), 20), 100)
            << "the column above the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the column nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
