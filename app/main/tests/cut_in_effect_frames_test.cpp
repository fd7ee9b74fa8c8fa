// The cut-in in the running program, off-screen: the sample title's effect
// test starts effect 557, whose swordsman sweeps in over the screen with
// its light bands; half way through its slow drift the picture shows where
// its track, its offset and the screen centre put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "app/main/tests/effect_test_run.h"
#include "effect/engine/effect_list.h"
#include "effect/toolkit/cut_in.h"
#include "graphics/device/d3d_application.h"

namespace {

using program_run::ChangedNear;
using program_run::EffectTestRunTest;
using program_run::FindEffect;

constexpr double kDriftStart = 4.0 / 15, kDriftEnd = kDriftStart + 0.6;

// Pixels of colour `rgb` in the square of `radius` around (x, y).
int Coloured(const app::captured_picture_t& picture, std::uint32_t rgb, int x, int y, int radius) {
    int count = 0;
    for (int row = std::max(0, y - radius); row < std::min(picture.height, y + radius); ++row)
        for (int column = std::max(0, x - radius); column < std::min(picture.width, x + radius);
             ++column)
            count +=
                (picture
                     .pixels[std::size_t(row) * std::size_t(picture.width) + std::size_t(column)] &
                 0xFFFFFF) == rgb;
    return count;
}

TEST_F(EffectTestRunTest, TheEffectTestShowsPictureTensCutInMidSweep) {
    RunEffectTest(
        0, "",
        [&](double& at) {
            efEffect::CCutIn* cut = FindEffect<efEffect::CCutIn>();
            ASSERT_NE(cut, nullptr) << "the sample script starts 557";
            ASSERT_NE(cut->picture1, nullptr) << LogText();
            ASSERT_LT(cut->time, kDriftStart + 0.15) << "the scene opened late into the sweep";

            // Into the drift through the centre.
            app::captured_picture_t shown;
            for (int frame = 0; frame < 60 && cut->time < kDriftStart + 0.3; ++frame)
                shown = FrameAt(at += 1.0 / 30);
            ASSERT_EQ(FindEffect<efEffect::CCutIn>(), cut);
            ASSERT_GE(cut->time, kDriftStart + 0.3);
            ASSERT_LT(cut->time, kDriftEnd);
            solvenk::testing::SaveTestPng(shown.pixels.data(), shown.width, shown.height,
                                          "effect_557_cut_in.png");

            // Picture 10 (128 x 256 texels) is drawn 512 x s wide and 1024 x s
            // high, s the screen scale, its middle at its track point moved by
            // its offset (-20, 110) x s and by the screen centre.
            const float s = cut->screenScale;
            const float middleX = cut->track1[0][0] + s * cut->pictureOffsets[0] +
                                  float(d3d_app->present_parameters.back_buffer_width) / 2;
            const float middleY = cut->track1[0][1] + s * cut->pictureOffsets[1] +
                                  float(d3d_app->present_parameters.back_buffer_height) / 2;
            // Where texel (u, v) of the picture shows.
            const auto texel = [&](float u, float v) {
                return std::pair{int(middleX + (u - 64) * 4 * s), int(middleY + (v - 128) * 4 * s)};
            };
            // The current image lies over its after-images and the bands, so
            // its colours show as they are: the swordsman's grey-blue tunic
            // (texels 50 to 80 across at row 110) and the pale blade held out on
            // his right (texels 118 to 121 across, rows 4 to 87).
            const auto [tunicX, tunicY] = texel(65, 110);
            const auto [bladeX, bladeY] = texel(119.5f, 40);
            EXPECT_GT(Coloured(shown, 0x465070, tunicX, tunicY, int(40 * s)),
                      int(0.9 * 6400 * s * s));
            EXPECT_GT(Coloured(shown, 0xf0f4ff, bladeX, bladeY, int(6 * s)), int(0.9 * 144 * s * s))
                << "the blade on the picture's right: drawn unmirrored";

            ClearAllEffects();
            const app::captured_picture_t bare = FrameAt(at);
            EXPECT_EQ(Coloured(bare, 0x465070, tunicX, tunicY, int(40 * s)), 0);
            EXPECT_GT(ChangedNear(shown, bare, bladeX, bladeY, int(6 * s)), int(0.9 * 144 * s * s));
            EXPECT_FALSE(Logged("File not found.")) << LogText();
        },
        OpeningEffects::kAll);
}

}  // namespace
