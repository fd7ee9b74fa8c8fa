// A cut-in picture drawn on the OpenGL back end off-screen, plain and
// mirrored: both cover the same square around the screen centre, the
// mirrored one with its colours exchanged left for right.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_pass.h"
#include "effect/tests/effect_pixel_fixture.h"
#include "effect/toolkit/cut_in.h"
#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "vlib/path_table.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class CutInPixelTest : public effect_testing::EffectFilePixelTest {
protected:
    void SetUp() override {
        EffectFilePixelTest::SetUp();
        if (IsSkipped()) return;
        // 8 x 8: the left half red, the right half blue.
        std::vector<std::uint32_t> halves(64);
        for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = i % 8 < 4 ? kRed : kBlue;
        AddFile("bmp\\effect\\cut030.png", Png(halves, 8, 8));
    }

    // Draws the cut-in of picture 30 at the centre, size 1 at screen scale
    // 1/32: 512 / 32 = 16 pixels each side, x and y 16 to 48.
    static void DrawCutIn(std::uint8_t mirror) {
        const float at[3] = {0, 0, 0}, size[2] = {1, 1};
        auto* cut = new efEffect::CCutIn(30, -1, 0, 1, at, size, mirror, 0);
        cut->screenScale = 1.0f / 32;
        gpu::Device& device = *d3d_app->device;
        // The states the field's cut-in pass runs with.
        device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
        device.SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
        device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1, 0);
        UpdateAllEffects(0);
        device.BeginScene();
        DrawEffectPass(8, 0xFFFFFFFFu);
        device.EndScene();
        delete cut;
    }
};

TEST_F(CutInPixelTest, AMirroredCutInShowsItsPictureFlippedOnTheSameSquare) {
    struct Case {
        std::uint8_t mirror;
        std::uint32_t left, right;
    };
    const Case cases[] = {{0, kRed, kBlue}, {1, kBlue, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mirror));
        DrawCutIn(c.mirror);
        EXPECT_EQ(Pixel(20, 32), c.left & 0xFFFFFF);
        EXPECT_EQ(Pixel(44, 32), c.right & 0xFFFFFF);
        EXPECT_EQ(Pixel(20, 18), c.left & 0xFFFFFF) << "near the top edge";
        for (const auto& [x, y] : {std::pair{13, 32}, {51, 32}, {32, 13}, {32, 51}})
            EXPECT_EQ(Pixel(x, y), 0u) << "outside the square at " << x << ", " << y;
    }
}

}  // namespace
