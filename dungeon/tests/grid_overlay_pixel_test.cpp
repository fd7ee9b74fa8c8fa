// The overlays drawn by OpenGL off-screen, half behind an occluder that
// wrote depth: an outline and a box set show in full where nothing hides
// them and only through their faint see-through drawer behind it.
#include <gtest/gtest.h>

#include "dungeon/tests/grid_overlay_fixture.h"
#include "platform/gpu/types.h"

namespace {

namespace stratum = vessik::stratum;
using stratum::point_t;

class GridOverlayPixelTest : public dungeon_test::GridOverlayTest {
protected:
    void SetUp() override {
        GridOverlayTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(kSize, kSize, &why)) GTEST_SKIP() << why;
        app::content_rect() = {0, 0, kSize, kSize};
        app::screen_scale() = 2.0;
    }
    static std::uint32_t Red(std::uint32_t rgb) { return rgb >> 16 & 0xFF; }
    static std::uint32_t Blue(std::uint32_t rgb) { return rgb & 0xFF; }

    static constexpr std::int32_t kSize = 64;
};

TEST_F(GridOverlayPixelTest, TheSeeThroughDrawerAloneShowsBehindAnOccluder) {
    Build({"#######", "#11111#", "#######"});
    std::vector<point_t> outlined{{3, 1}};
    std::vector<point_t> filled{{2, 1}};
    const auto outline = layout_->get_raw_grid_pts(outlined, 0xFFFFFFFF);
    const auto boxes = layout_->get_raw_grid_box(filled);
    // 4 pixels a world unit: the outline's square spans x and y 24 to 40,
    // the box x 4 to 20 and y 24 to 40; everything lies at depth 0.5.
    const gpu::Vector3 centre = Centre({3, 1});
    Look(centre.x, centre.z, 8, kSize, kSize);
    Prepare();

    gpu::Device& device = *d3d_app->device;
    device.Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0);
    device.BeginScene();
    // The lower half is covered at depth 0.1 in blue, writing depth.
    struct {
        float x, y, z, rhw;
        std::uint32_t colour;
    } occluder[4] = {{0, 32, 0.1f, 1, 0xFF0000C0},
                     {64, 32, 0.1f, 1, 0xFF0000C0},
                     {0, 64, 0.1f, 1, 0xFF0000C0},
                     {64, 64, 0.1f, 1, 0xFF0000C0}};
    device.SetFVF(gpu::kFvfXyzRhw | gpu::kFvfDiffuse);
    device.SetRenderState(gpu::kRsZEnable, 1);
    device.SetRenderState(gpu::kRsZWriteEnable, 1);
    device.SetRenderState(gpu::kRsCullMode, gpu::kCullNone);
    device.DrawPrimitiveUP(gpu::PrimitiveType::kTriangleStrip, 2, occluder, sizeof(occluder[0]));
    device.EndScene();
    // The scene's blending, which the box drawers draw under.
    device.SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    device.SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    device.SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    Draw();

    const std::uint32_t line_open = graphics_testing::BackBufferPixel(24, 28);
    const std::uint32_t line_hidden = graphics_testing::BackBufferPixel(24, 36);
    const std::uint32_t box_open = graphics_testing::BackBufferPixel(12, 28);
    const std::uint32_t box_hidden = graphics_testing::BackBufferPixel(12, 36);
    // White at alpha 191, then 64, over black; behind: 64 over blue.
    EXPECT_GT(Red(line_open), 0xB0u) << std::hex << line_open;
    EXPECT_GE(Red(line_hidden), 0x30u) << std::hex << line_hidden;
    EXPECT_LE(Red(line_hidden), 0x50u) << std::hex << line_hidden;
    EXPECT_GT(Blue(line_hidden), 0x60u) << std::hex << line_hidden;
    // Orange at alpha 95, then 32; behind: 32 over blue.
    EXPECT_GE(Red(box_open), 0x60u) << std::hex << box_open;
    EXPECT_LE(Red(box_open), 0x88u) << std::hex << box_open;
    EXPECT_GE(Red(box_hidden), 0x18u) << std::hex << box_hidden;
    EXPECT_LE(Red(box_hidden), 0x2Cu) << std::hex << box_hidden;
    EXPECT_GT(Blue(box_hidden), 0x80u) << std::hex << box_hidden;
    EXPECT_EQ(graphics_testing::BackBufferPixel(56, 8), 0u) << "nothing drawn there";
}

}  // namespace
