// The area thunder started by number in the running program's effect test
// scene, off-screen: the dispatcher builds it, its strikes fall on the field
// around the point with their bolts and balls, and the frames show it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/effect_list.h"
#include "effect/lightning.h"
#include "effect/thunder_strikes.h"
#include "graphics/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedNear;
using program_run::EffectTestRunTest;

template <typename T>
int CountListed() {
    int count = 0;
    for (CEffect* effect : g_effects) count += dynamic_cast<T*>(effect) != nullptr;
    return count;
}

TEST_F(EffectTestRunTest, EffectNumber538StrikesTheFieldAroundItsPoint) {
    RunEffectTest(0, "", [&](double& at) {
        app::captured_picture_t before;
        for (int frame = 0; frame < 3; ++frame) before = FrameAt(at += 1.0 / 30);
        const int ballsBefore = CountListed<CThunderBall>();
        ASSERT_TRUE(StartEffect(538, "-14, 0, 0, 1, false")) << LogText();
        efEffect::CThunder* thunder = nullptr;
        for (CEffect* effect : g_effects)
            if (auto* found = dynamic_cast<efEffect::CThunder*>(effect)) thunder = found;
        ASSERT_NE(thunder, nullptr) << "the dispatcher built the thunder";
        EXPECT_FLOAT_EQ(thunder->boltScale, 0.65f);
        const auto centre = thunder->position;
        app::captured_picture_t shown;
        for (int frame = 0; frame < 6; ++frame) shown = FrameAt(at += 1.0 / 30);
        EXPECT_GT(CountListed<CThunderBall>() - ballsBefore, 10) << "strikes with their balls";
        EXPECT_GT(CountListed<CLightningVolt>(), 30) << "three bolts a strike";
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_538.png");
        const gpu::Vector3 on =
            gpu::Vec3Project({centre[0], centre[1] + 10, centre[2]}, d3d_app->viewport,
                             d3d_app->projection, d3d_app->view, gpu::MatrixIdentity());
        EXPECT_GT(on.x, 0);
        EXPECT_LT(on.x, float(shown.width));
        EXPECT_GT(ChangedNear(before, shown, int(on.x), int(on.y), 80), 500)
            << "bolts, balls and rings over the struck field";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
