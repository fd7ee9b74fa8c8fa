// The blind mark in the running program, off-screen: the sample title's
// effect test starts effect 365 beside the player, and its orange smoke
// bursts well up round the mark's point where the camera projects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/marks/bubble_wind_marks.h"
#include "graphics/device/d3d_application.h"

namespace {

using program_run::EffectTestRunTest;
using program_run::FindEffect;
using program_run::OnScreen;

// Pixels in the square of `radius` around a projected point whose red
// clearly outweighs their green and blue: the smoke's orange, which the
// green floor, the blue water and the white sparkles of the label's other
// effects lack.
int OrangeAround(const app::captured_picture_t& picture, const gpu::Vector3& at, int radius) {
    const int x = int(at.x), y = int(at.y);
    int count = 0;
    for (int row = std::max(0, y - radius); row < std::min(picture.height, y + radius); ++row)
        for (int column = std::max(0, x - radius); column < std::min(picture.width, x + radius);
             ++column) {
            const std::uint32_t pixel =
                picture.pixels[std::size_t(row) * std::size_t(picture.width) + std::size_t(column)];
            const int red = int(pixel >> 16 & 255), green = int(pixel >> 8 & 255),
                      blue = int(pixel & 255);
            count += red > green + 30 && red > blue + 60;
        }
    return count;
}

TEST_F(EffectTestRunTest, EffectThreeSixtyFiveShowsTheBlindMarksSmokeBesideThePlayer) {
    // Ten units to the player's left, on the floor, at scale 3.
    RunEffectTest(365, "-10, 0, 0, 3, false", [&](double& at) {
        const efEffect::CBatBlind* blind = FindEffect<efEffect::CBatBlind>();
        ASSERT_NE(blind, nullptr);
        const std::array<float, 3> point = blind->position;
        EXPECT_EQ(blind->colour, 0xa0c86432u);

        // A burst every 0.1 s: after a quarter of a second three have come.
        const app::captured_picture_t shown = ShowFrames(at, 8, "effect_365_blind.png");
        ASSERT_EQ(FindEffect<efEffect::CBatBlind>(), blind) << "seven bursts still to come";
        EXPECT_GE(blind->count, 3);

        const float smoke[3] = {point[0], point[1] + 1, point[2]};
        const float aside[3] = {point[0] + 40, point[1] + 40, point[2]};
        ClearAllEffects();
        const app::captured_picture_t bare = FrameAt(at);
        EXPECT_GT(OrangeAround(shown, OnScreen(smoke), 40), 100) << "orange smoke round the point";
        EXPECT_EQ(OrangeAround(bare, OnScreen(smoke), 40), 0) << "none without the effects";
        EXPECT_EQ(OrangeAround(shown, OnScreen(aside), 20), 0) << "none far beside the mark";
        EXPECT_FALSE(Logged("File not found.")) << LogText();
    });
}

}  // namespace
