// The iceberg in the running program, off-screen: the sample title's effect
// test raises effect 425 far behind the player on the left; its model comes
// from the pack, the berg holds the effect camera track while it stands,
// and the risen berg shows where the camera projects it.
#include <gtest/gtest.h>

#include <array>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/ice_wind_stone/iceberg.h"
#include "graphics/field/field_model.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;
using program_run::RemoveEffects;

TEST_F(EffectTestRunTest, EffectFourHundredTwentyFiveRaisesTheIcebergFromThePack) {
    RunEffectTest(0, "", [&](double& at) {
        // The scene's own script raised the berg with the other samples, at
        // half size: 70 x 0.35 wide, 60 x 0.125 high.
        const efEffect::CIceberg* berg = FindEffect<efEffect::CIceberg>();
        ASSERT_NE(berg, nullptr) << LogText();
        EXPECT_FLOAT_EQ(berg->width, 24.5f);
        EXPECT_FLOAT_EQ(berg->height, 7.5f);
        ASSERT_TRUE(berg->mesh.fieldMap);
        EXPECT_NE(berg->mesh.fieldMap->model, nullptr) << "ice04 from the pack";
        EXPECT_GE(GetEffectCameraTrack().useCount, 1);
        const std::array<float, 3> foot = berg->position;

        // Past its two-second rise the berg stands at its full height.
        const app::captured_picture_t shown = ShowFrames(at, 75, "effect_425_iceberg.png");
        ASSERT_EQ(FindEffect<efEffect::CIceberg>(), berg) << "it lasts 6.8 s";

        // The same frame without the berg (the others unmoved at the same
        // clock time): only the berg's place changed.
        RemoveEffects<efEffect::CIceberg>();
        EXPECT_EQ(GetEffectCameraTrack().useCount, 0) << "its hold went with it";
        const app::captured_picture_t bare = FrameAt(at);
        const float middle[3] = {foot[0], foot[1] + 3.75f, foot[2]};
        const float aside[3] = {foot[0] + 40, foot[1] + 3.75f, foot[2]};
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(middle), 20), 300) << "the berg's ice";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 15), 20)
            << "nothing changed beside the berg";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
