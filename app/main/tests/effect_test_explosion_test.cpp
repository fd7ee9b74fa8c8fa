// An explosion started by number in the running program's effect test
// scene, off-screen: the dispatcher builds the standard explosion from the
// sample pictures and sounds, and the frames show it where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/explosion.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectNumber482ExplodesBesideThePlayer) {
    RunEffectTest(0, "", [&](double& at) {
        app::captured_picture_t before;
        before = FramesAt(at, 3, 1.0 / 30);
        // 14 units to the player's left, away from the scene's own effects.
        ASSERT_TRUE(StartEffect(482, "-14, 0, 0, 1, false")) << LogText();
        const efEffect::CExplode* explode = FindEffect<efEffect::CExplode>();
        ASSERT_NE(explode, nullptr) << "the dispatcher built the explosion";
        EXPECT_FLOAT_EQ(explode->puffScale, 5.6f);
        EXPECT_DOUBLE_EQ(explode->duration, 0.8);
        const auto centre = explode->position;
        const app::captured_picture_t shown = ShowFrames(at, 8, "effect_482.png");
        const float above[3] = {centre[0], centre[1] + 2, centre[2]};
        const gpu::Vector3 on = OnScreen(above);
        EXPECT_GT(on.x, 0);
        EXPECT_LT(on.x, float(shown.width));
        EXPECT_GT(ChangedAround(before, shown, on, 60), 500)
            << "fire, smoke and shock waves where the explosion stands";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
