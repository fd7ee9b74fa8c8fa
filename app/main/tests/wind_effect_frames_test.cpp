// The standing tornado in the running program, off-screen: the sample
// title's effect test starts effect 59 beside the player, and its column of
// swirls shows in the game picture where the camera projects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "app/main/tests/effect_test_run.h"
#include "effect/effect_list.h"
#include "effect/wind_effects.h"
#include "graphics/d3d_application.h"
#include "platform/gpu/math.h"

namespace {

using program_run::EffectTestRunTest;

gpu::Vector3 OnScreen(const float* point) {
    return gpu::Vec3Project({point[0], point[1], point[2]}, d3d_app->viewport, d3d_app->projection,
                            d3d_app->view, gpu::MatrixIdentity());
}

// Pixels within `radius` of the screen point that differ clearly between
// two pictures of the same size.
int ChangedAround(const app::captured_picture_t& a, const app::captured_picture_t& b,
                  const gpu::Vector3& at, int radius) {
    int count = 0;
    for (int y = std::max(0, int(at.y) - radius); y < std::min(a.height, int(at.y) + radius); ++y)
        for (int x = std::max(0, int(at.x) - radius); x < std::min(a.width, int(at.x) + radius);
             ++x) {
            const std::uint32_t p = a.pixels[std::size_t(y) * a.width + x];
            const std::uint32_t q = b.pixels[std::size_t(y) * b.width + x];
            int difference = 0;
            for (int shift : {0, 8, 16})
                difference += std::abs(int(p >> shift & 255) - int(q >> shift & 255));
            count += difference > 48;
        }
    return count;
}

TEST_F(EffectTestRunTest, EffectFiftyNineShowsATornadoBesideThePlayer) {
    // Ten units to the player's right, on the floor.
    RunEffectTest(59, "10, 0, 0, 1, false", [&](double& at) {
        const efEffect::CTornado* tornado = nullptr;
        for (const CEffect* effect : g_effects)
            if (auto* found = dynamic_cast<const efEffect::CTornado*>(effect)) tornado = found;
        ASSERT_NE(tornado, nullptr);
        const std::array<float, 3> centre = tornado->centre;
        EXPECT_FLOAT_EQ(tornado->height, 36);

        // The swirls rise from the foot over about 0.58 s; after a third of
        // a second the lower half of the column stands.
        app::captured_picture_t shown;
        for (int frame = 0; frame < 10; ++frame) shown = FrameAt(at += 1.0 / 30);
        solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                      "effect_59_tornado.png");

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
