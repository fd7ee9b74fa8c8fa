// The wind slashes in the running program, off-screen: the sample title's
// effect test starts effect 441 beside the player, and its swipes show in
// the game picture where the camera projects their point.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

// The point of the first orange swipe in the particle layers; false when
// none is there.
bool SwipePoint(std::array<float, 3>& point) {
    for (CVertexMgr* manager : g_vertexMgrs) {
        if (manager == nullptr) continue;
        for (const CBillboard* b : manager->billboards())
            if (b != nullptr && b->param.colour == 0xc8c85032u) {
                point = b->param.position;
                return true;
            }
    }
    return false;
}

TEST_F(EffectTestRunTest, EffectFourFortyOneSlashesTheAirBesideThePlayer) {
    // Ten units to the player's right, on the floor, three times the size.
    RunEffectTest(441, "10, 0, 0, 3, false", [&](double& at) {
        std::array<float, 3> point{};
        ASSERT_TRUE(SwipePoint(point));

        // The three swipes turn within 0.22 s; after a fifth of a second
        // they and their first glows stand around the point.
        const app::captured_picture_t shown = ShowFrames(at, 6, "effect_441_wind_slashes.png");
        const float aside[3] = {point[0] - 60, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(point.data()), 20), 100)
            << "the swipes around their point";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the slashes nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
