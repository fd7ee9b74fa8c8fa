// One scene drawn on the OpenGL back end off-screen: the picture fills the game
// area and the letterbox leaves black bands beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/draw_state.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/scene_core.h"
#include "core/shell.h"
#include "graphics/device/core_draw_device.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/direct3d.h"

namespace {

using namespace vessik;

class pillarbox_shell_t final : public core::shell_i {
public:
    bool main_window_active() const override { return true; }
    bool pause_when_inactive() const override { return false; }
    std::uint32_t presentation_interval() const override { return 0; }
    int point_filter_setting() const override { return 0; }
    // The game area spans columns 8 to 23 of a 32 by 16 buffer, right edge exclusive, which leaves
    // a band of 8 columns on either side.
    core::game_area_t game_area() const override { return {8, 0, 24, 16, 32, 16}; }
    void post_command(int) override {}
    void set_cursor_state(int) override {}
    core::pointer_position_t system_pointer() const override { return {}; }
};

// Fills the whole back buffer with one colour.
class fill_node_t : public draw::node_t {
public:
    void draw(draw::context_t&) override {
        struct vertex_t {
            float x, y, z, rhw;
            std::uint32_t colour;
        };
        // Direct3D 9 puts pixel centres at whole coordinates, so corners at -0.5 and 31.5 cover
        // columns 0 to 31 exactly. The rhw of 1 goes with positions already in screen space.
        const vertex_t quad[4] = {{-0.5f, -0.5f, 0, 1, kRed},
                                  {31.5f, -0.5f, 0, 1, kRed},
                                  {31.5f, 15.5f, 0, 1, kRed},
                                  {-0.5f, 15.5f, 0, 1, kRed}};
        // Nothing here sets a vertex format or render state, so the quad is drawn with whatever is
        // set on the device by then. The fan makes two triangles from the four vertices.
        graphic::device()->DrawPrimitiveUP(gpu::PrimitiveType::kTriangleFan, 2, quad,
                                           sizeof(vertex_t));
    }
    static constexpr std::uint32_t kRed = 0xFFFF0000u;
};

class ScenePixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell is a member of the fixture, so the pointer set here must be cleared in
        // TearDown before the fixture goes.
        core::set_shell(&shell_);
        std::string why;
        // Without an OpenGL device the test is skipped, yet googletest still runs TearDown, whose
        // calls must therefore cope with a setup that stopped here.
        if (!graphics_testing::StartOpenGlDevice(32, 16, &why)) GTEST_SKIP() << why;
        graphic::register_core_draw_device();
        core::reset_scene_core_for_testing();
        graphic::reset_filter_2d_for_testing();
    }
    void TearDown() override {
        graphic::unregister_core_draw_device();
        core::reset_scene_core_for_testing();
        graphic::reset_filter_2d_for_testing();
        reset_d3d_application_for_testing();
        gpu::SetBackendFactory({});
        core::set_shell(nullptr);
    }
    static std::uint32_t pixel(int x, int y) { return graphics_testing::BackBufferPixel(x, y); }

    pillarbox_shell_t shell_;
};

TEST_F(ScenePixelTest, TheLetterboxBlackensTheBandsBesideTheGameArea) {
    auto scene = pre_shared::make<core::core_t>();
    auto fill = scene->draw_tree().add(std::make_shared<fill_node_t>());
    scene->liveness().add(scene);
    CProcess body("Camp");
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    EXPECT_TRUE(scene->draw(&body));
    d3d_app->device->EndScene();
    // The node paints all 32 columns, so black here comes from the letterbox. The samples pair up
    // at the edges: 7 black and 8 red, 23 red and 24 black.
    EXPECT_EQ(pixel(0, 8), 0u);
    EXPECT_EQ(pixel(7, 8), 0u);
    EXPECT_EQ(pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(pixel(23, 0), 0xFF0000u);
    EXPECT_EQ(pixel(24, 15), 0u);
    EXPECT_EQ(pixel(31, 8), 0u);
}

}  // namespace
