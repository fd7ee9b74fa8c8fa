// The blurred backdrop on the recording device.
#include "ui/bokeh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"

namespace {

using menu2::BokehTextureSide;
using menu2::DrawBokeh;

// Mirrors the recorded vertex bytes: four position floats, a packed colour and two texture
// coordinates, 28 bytes in all. The tests copy raw draw data into it, so the order and size of the
// fields must match what the backdrop draws.
struct vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

class BokehTest : public graphics_testing::GraphicsTest {
protected:
    // Opens a scene for every test and drops the records made so far, so draw counts start at
    // zero.
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        backend_->ClearRecords();
    }
    void TearDown() override {
        // The backdrop goes first, while the device it draws on still exists.
        holder_.reset();
        d3d_app->device->EndScene();
        GraphicsTest::TearDown();
    }
    // A device with a back buffer of width x height.
    void Restart(std::uint32_t width, std::uint32_t height) {
        holder_.reset();
        reset_d3d_application_for_testing();
        ASSERT_TRUE(LoadDirect3D9Ex(false));
        // The size must be in the shared present parameters before SetDevice reads them.
        d3d_present_parameters.back_buffer_width = width;
        d3d_present_parameters.back_buffer_height = height;
        ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
        // Leaves a scene open again, to match the EndScene in TearDown.
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    }
    // Needs at least one recorded draw, since it takes the last one. The vertex count is the byte
    // count divided by 28.
    std::vector<vertex_t> LastVertices() const {
        std::vector<vertex_t> v(backend_->draws().back().vertices.size() / sizeof(vertex_t));
        std::memcpy(v.data(), backend_->draws().back().vertices.data(),
                    v.size() * sizeof(vertex_t));
        return v;
    }
    // Handed to DrawBokeh on each call. Some tests reset it to have the texture made again.
    std::unique_ptr<menu2::bokeh_t> holder_;
};

TEST_F(BokehTest, NothingIsDrawnOffScreenOrUnderTwoPixels) {
    // In turn: beyond the screen, ending at its left edge, one pixel wide and one pixel high.
    for (const menu2::bokeh_rect_t rect :
         {menu2::bokeh_rect_t{100, 100, 200, 200}, menu2::bokeh_rect_t{-50, 0, 0, 32},
          menu2::bokeh_rect_t{10, 10, 11, 30}, menu2::bokeh_rect_t{10, 10, 30, 11}})
        EXPECT_FALSE(DrawBokeh(holder_, rect, 1.0f)) << rect.left << "," << rect.top;
    EXPECT_TRUE(backend_->draws().empty());
}

TEST_F(BokehTest, NineTapsDarkenTheCopyAndAlphaScalesEveryTap) {
    ASSERT_TRUE(DrawBokeh(holder_, {8, 4, 40, 20}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 512u);
    std::vector<vertex_t> v = LastVertices();
    // Nine taps of two triangles each, 9 x 6 = 54 vertices; vertex 0 is in the first tap, 6 in the
    // second and 53 in the last.
    ASSERT_EQ(v.size(), 54u);
    EXPECT_EQ(v[0].colour, 0xFFB2B2B2u);
    EXPECT_EQ(v[6].colour, 0x3FFFFFFFu);
    EXPECT_EQ(v[53].colour, 0x1FFFFFFFu);
    // With scissor tests the source is the rectangle grown by the pad of 4
    // (clamped to the screen), on pixel centres.
    ASSERT_NE(d3d_app->caps.raster_caps & 0x01000000u, 0u);
    // The left edge is 8 - 4 - 0.5 = 3.5. The top, 4 - 4 = 0, just touches the screen's edge and
    // becomes -0.5.
    EXPECT_FLOAT_EQ(v[0].x, 8 - 4 - 0.5f);
    EXPECT_FLOAT_EQ(v[0].y, -0.5f);
    EXPECT_FLOAT_EQ(v[2].x, 40 + 4 - 0.5f);
    ASSERT_TRUE(DrawBokeh(holder_, {8, 4, 40, 20}, 0.5f));
    v = LastVertices();
    // Alphas are cut, not rounded: 255 x 0.5 gives 127 (7F), and the last tap's 255 / 8 x 0.5 =
    // 15.9 gives 15 (0F). The colour channels stay as they were.
    EXPECT_EQ(v[0].colour, 0x7FB2B2B2u);
    EXPECT_EQ(v[6].colour, 0x1FFFFFFFu);
    EXPECT_EQ(v[53].colour, 0x0FFFFFFFu);
    // Alpha 0 still counts as drawn: the call succeeds and every vertex is fully transparent.
    ASSERT_TRUE(DrawBokeh(holder_, {8, 4, 40, 20}, 0.0f));
    for (const vertex_t& vertex : LastVertices()) EXPECT_EQ(vertex.colour >> 24, 0u);
}

TEST_F(BokehTest, TheTextureGrowsForALargerBackdropAndShrinksWhenMemoryIsShort) {
    // Wide enough for the 2100-pixel backdrop below to lie on the screen.
    Restart(2200, 40);
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 200, 40}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 512u);
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 2100, 40}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 2048u);  // 512 doubled until it holds 1050
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 200, 40}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 2048u);  // smaller ones reuse it
    // After a device reset the texture is made again, at this draw's size,
    // as large as memory allows.
    holder_.reset();
    // Leaves room for a 64 x 64 texture at 4 bytes a pixel, 16384 bytes and a little more. A side
    // of 128 would need 65536.
    backend_->set_video_memory(backend_->video_memory_used() + 64 * 64 * 4 + 100);
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 200, 40}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 64u);
}

TEST_F(BokehTest, ADeviceResetReleasesTheTextureAndTheNextDrawMakesItAgain) {
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 64, 32}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 512u);
    // The scene is closed before the device is lost and opened again only after the reset.
    d3d_app->device->EndScene();
    d3d_app->device->SimulateDeviceLoss();
    d3d_app->device->SimulateDeviceRegained();
    ASSERT_EQ(d3d_app->Reset(nullptr), gpu::kOk);
    // The holder still exists here, so the device reset itself released the texture.
    EXPECT_EQ(BokehTextureSide(), 0u);
    // Needed for the next draw and for the EndScene in TearDown.
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    ASSERT_TRUE(DrawBokeh(holder_, {0, 0, 64, 32}, 1.0f));
    EXPECT_EQ(BokehTextureSide(), 512u);
}

}  // namespace
