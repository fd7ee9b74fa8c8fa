// The circle trap in the running program, off-screen: the sample title's
// effect test starts effect 710 beside the player; the scene keeps the
// handed-back trap, which glows on the floor where the camera projects it,
// and the scene's release deletes it with nothing left behind.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/marks/trap_markers.h"
#include "field/effect_test_scene.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

efEffect::CCircleTrap* HeldTrap() {
    ombrel::CEffTest* scene = ombrel::EffTestScene();
    if (scene == nullptr) return nullptr;
    for (const ombrel::SSceneEffect& held : scene->effects)
        if (auto* trap = dynamic_cast<efEffect::CCircleTrap*>(held.effect)) return trap;
    return nullptr;
}

TEST_F(EffectTestRunTest, EffectSevenTenLaysAGlowingTrapCircleBesideThePlayer) {
    RunEffectTest(710, "10, 0, 0, 3, false", [&](double& at) {
        efEffect::CCircleTrap* trap = HeldTrap();
        ASSERT_NE(trap, nullptr) << "the scene holds the handed-back trap";
        EXPECT_EQ(trap->flags & CEffect::kRegistered, 0u);
        const std::array<float, 3> point = trap->position;

        const app::captured_picture_t shown = ShowFrames(at, 10, "effect_710_circle_trap.png");
        ASSERT_EQ(HeldTrap(), trap) << "a trap never ends by itself";

        // The same frame with the trap paused and its particles gone.
        trap->SetParam3(0);
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        const float above[3] = {point[0], point[1] + 1, point[2]};
        const float aside[3] = {point[0] - 40, point[1] + 40, point[2]};
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(above), 30), 100) << "the circle's glow";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the trap nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
