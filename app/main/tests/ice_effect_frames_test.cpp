// The glaciation in the running program, off-screen: the sample title's
// effect test starts effect 49 beside the player, its spikes burst out of
// the floor and show in the game picture where the camera projects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFortyNineShowsAGlaciationsSpikesBesideThePlayer) {
    // Ten units to the player's right, on the floor.
    RunEffectTest(49, "10, 0, 0, 1, false", [&](double& at) {
        const efEffect::CGlaciation* glaciation = FindEffect<efEffect::CGlaciation>();
        ASSERT_NE(glaciation, nullptr);
        const std::array<float, 3> point = glaciation->position;

        // Spikes come one per 0.01 s and reach their length by 15 % of their
        // life; the burst shatters at 0.6 s.
        const app::captured_picture_t shown = ShowFrames(at, 10, "effect_49_glaciation.png");
        EXPECT_GE(CountEffects<CEffectModel>(), 20) << "the burst's spikes stand";

        // The same frame without the effects: what the burst drew changes.
        const float upright[3] = {point[0], point[1] + 12, point[2]};
        const float aside[3] = {point[0] - 40, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(upright), 30), 300)
            << "the upright spike above the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the burst nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
