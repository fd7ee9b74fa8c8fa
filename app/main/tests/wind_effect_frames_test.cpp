// The standing tornado in the running program, off-screen: the sample
// title's effect test starts effect 59 beside the player, and its column of
// swirls shows in the game picture where the camera projects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/ice_wind_stone/wind_effects.h"
#include "graphics/device/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::ChangedAround;
using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

TEST_F(EffectTestRunTest, EffectFiftyNineShowsATornadoBesideThePlayer) {
    // Ten units to the player's right, on the floor.
    RunEffectTest(59, "10, 0, 0, 1, false", [&](double& at) {
        const efEffect::CTornado* tornado = FindEffect<efEffect::CTornado>();
        ASSERT_NE(tornado, nullptr);
        const std::array<float, 3> centre = tornado->centre;
        EXPECT_FLOAT_EQ(tornado->height, 36);

        // The swirls rise from the foot over about 0.58 s; after a third of
        // a second the lower half of the column stands.
        const app::captured_picture_t shown = ShowFrames(at, 10, "effect_59_tornado.png");

        const float lower[3] = {centre[0], centre[1] - 9, centre[2]};
        const float aside[3] = {centre[0] - 60, centre[1] + 40, centre[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(ChangedAround(shown, bare, OnScreen(lower), 30), 200)
            << "the swirls around the column's lower half";
        EXPECT_LT(ChangedAround(shown, bare, OnScreen(aside), 20), 20)
            << "far beside the column nothing changed";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
