// The area thunder started by number in the running program's effect test
// scene, off-screen: the dispatcher builds it, its strikes fall on the field
// around the point with their bolts and balls, and the frames show it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/thunder_shots/thunder_strikes.h"
#include "effect/toolkit/lightning.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::CountEffects;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectNumber538StrikesTheFieldAroundItsPoint) {
    RunEffectTest(0, "", [&](double& at) {
        app::captured_picture_t before;
        before = FramesAt(at, 3, 1.0 / 30);
        const int ballsBefore = CountEffects<CThunderBall>();
        ASSERT_TRUE(StartEffect(538, "-14, 0, 0, 1, false")) << LogText();
        const efEffect::CThunder* thunder = FindEffect<efEffect::CThunder>();
        ASSERT_NE(thunder, nullptr) << "the dispatcher built the thunder";
        EXPECT_FLOAT_EQ(thunder->boltScale, 0.65f);
        const auto centre = thunder->position;
        const app::captured_picture_t shown = ShowFrames(at, 6, "effect_538.png");
        EXPECT_GT(CountEffects<CThunderBall>() - ballsBefore, 10) << "strikes with their balls";
        EXPECT_GT(CountEffects<CLightningVolt>(), 30) << "three bolts a strike";
        const float above[3] = {centre[0], centre[1] + 10, centre[2]};
        const gpu::Vector3 on = OnScreen(above);
        EXPECT_GT(on.x, 0);
        EXPECT_LT(on.x, float(shown.width));
        EXPECT_GT(ChangedAround(before, shown, on, 80), 500)
            << "bolts, balls and rings over the struck field";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
