// The tempest in the running program, off-screen: the sample title's effect
// test raises effect 427 far behind the player on the right; its tornado
// model comes from the pack, it holds the effect camera track while it
// stands, and after 0.8 s its top fades in where the camera projects it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/ice_wind_stone/tempest.h"
#include "graphics/field/field_model.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;
using program_run::RemoveEffects;

TEST_F(EffectTestRunTest, EffectFourHundredTwentySevenRaisesTheTempestFromThePack) {
    RunEffectTest(
        0, "",
        [&](double& at) {
            // The scene's own script raised the tempest with the other
            // samples, at 0.6 x 0.5 of the model's size.
            const efEffect::CTempest* tempest = FindEffect<efEffect::CTempest>();
            ASSERT_NE(tempest, nullptr) << LogText();
            EXPECT_FLOAT_EQ(tempest->size, 0.3f);
            ASSERT_TRUE(tempest->mesh.fieldMap);
            EXPECT_NE(tempest->mesh.fieldMap->model, nullptr) << "eftest_tornad from the pack";
            EXPECT_GT(tempest->height, 10.0f);
            EXPECT_GE(GetEffectCameraTrack().useCount, 1);
            program_run::RemoveScreenWideOverlays();
            const std::array<float, 3> foot = tempest->position;

            // Past 0.8 s the tornado fades in from its top down; before 1.5 s
            // the field has not begun to darken.
            const int frames = int(std::ceil((1.35 - tempest->time) * 30));
            const app::captured_picture_t shown = ShowFrames(at, frames, "effect_427_tempest.png");
            ASSERT_EQ(FindEffect<efEffect::CTempest>(), tempest);
            ASSERT_GE(tempest->time, 1.3);
            ASSERT_LT(tempest->time, 1.5);

            // The same frame without the tempest (the others unmoved at the
            // same clock time): only the upper funnel's place changed.
            const float top[3] = {foot[0], foot[1] + 0.85f * tempest->height, foot[2]};
            const float aside[3] = {foot[0] - 18, foot[1] + 0.85f * tempest->height, foot[2]};
            const gpu::Vector3 topOnScreen = OnScreen(top);
            // The iceberg the script raised holds the track as well.
            const int held = GetEffectCameraTrack().useCount;
            RemoveEffects<efEffect::CTempest>();
            EXPECT_EQ(GetEffectCameraTrack().useCount, held - 1) << "its hold went with it";
            const app::captured_picture_t bare = FrameAt(at);
            ASSERT_GT(topOnScreen.x, 0);
            ASSERT_LT(topOnScreen.x, float(shown.width));
            EXPECT_GT(ChangedAround(shown, bare, topOnScreen, 20), 100) << "the funnel's top";
            EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 15), 20)
                << "nothing changed beside the tempest";
            EXPECT_FALSE(Logged("File not found.")) << LogText();
        },
        program_run::EffectTestRunTest::OpeningEffects::kAll);
}

}  // namespace
