// The spinning ring hit in the running program, off-screen: the sample
// title's effect test starts effect 546 beside the player, and its two
// widening rings show in the game picture where the camera projects them.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/hits/rotate_hit.h"
#include "effect/toolkit/effect_model.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFiveFortySixShowsARingHitBesideThePlayer) {
    // Ten units to the player's right, on the floor.
    RunEffectTest(546, "10, 0, 0, 1, false", [&](double& at) {
        const efEffect::CRotateHit* hit = FindEffect<efEffect::CRotateHit>();
        ASSERT_NE(hit, nullptr);
        const std::array<float, 3> point = hit->position;
        EXPECT_FLOAT_EQ(hit->size, 15);

        // The rings widen evenly to 21 units over 0.6 s: after 0.2 s their
        // band runs from 4.5 units out on the floor to 8.4 units out at
        // 2.25 units up, still at full strength.
        const app::captured_picture_t shown = ShowFrames(at, 6, "effect_546_ring_hit.png");
        int rings = 0;
        for (CEffect* effect : g_effects)
            if (auto* model = dynamic_cast<CEffectModel*>(effect))
                rings += model->position == point;
        EXPECT_EQ(rings, 2) << "the two rings";

        const float band[3] = {point[0] + 6.5f, point[1] + 1.1f, point[2]};
        const float aside[3] = {point[0] - 60, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(band), 20), 100)
            << "the rings' band beside the point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the hit nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
