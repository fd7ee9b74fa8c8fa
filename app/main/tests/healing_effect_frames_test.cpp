// The healing in the running program, off-screen: the sample title's
// effect test starts the strong healing 520 on the player's left, its
// spiral winds up the column and its burst flashes in the column's middle,
// where the camera projects them.
#include <gtest/gtest.h>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/healing/healing.h"
#include "graphics/device/d3d_application.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::OnScreen;

const efEffect::CHealing* FindHealing() {
    for (const CEffect* effect : g_effects)
        if (auto* found = dynamic_cast<const efEffect::CHealing*>(effect)) return found;
    return nullptr;
}

TEST_F(EffectTestRunTest, TheEffectTestShowsAStrongHealingSpiralBesideThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        const efEffect::CHealing* healing = FindHealing();
        ASSERT_NE(healing, nullptr) << "the sample script starts 520";
        EXPECT_EQ(healing->bursts, 6);
        EXPECT_FLOAT_EQ(healing->flashSize, 2 * 3.6f);
        const std::array<float, 3> foot = healing->position;
        const float middle[3] = {foot[0], foot[1] + healing->height / 2, foot[2]};
        const float aside[3] = {foot[0] - 40, foot[1] + 40, foot[2]};

        // Up to the burst at 7/15 s and a few frames of its flashes.
        app::captured_picture_t shown;
        for (int frame = 0; frame < 60 && FindHealing() != nullptr && healing->burstTimer < 0.1;
             ++frame)
            shown = FrameAt(at += 1.0 / 30);
        ASSERT_NE(FindHealing(), nullptr) << "six flash pairs still to come";
        ASSERT_GT(healing->burstTimer, 0) << "past the burst";
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_520_healing.png");

        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(middle), 40), 300)
            << "sparkles and the star flash around the column";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the column nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
