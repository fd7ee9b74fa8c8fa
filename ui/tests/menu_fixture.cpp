/*
 * Sets up and takes down the surroundings of the menu tests. MenuTest installs the fake input and
 * shell and resets the shared menu state; MenuFontTest adds fonts on top. Each SetUp calls its
 * base first and each TearDown calls it last, so the fonts are released while the fakes are still
 * installed. Frame then drives the registry through one step.
 */
#include "menu_fixture.h"

#include "app/mouse_cursor.h"
#include "core/input_device.h"
#include "core/product.h"
#include "core/shell.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "ui/advancable.h"
#include "ui/frame_resources.h"
#include "vlib/path_table.h"

namespace menu_testing {

void MenuTest::SetUp() {
    GraphicsTest::SetUp();
    CPathTable::Init(product::kKeyPathW);
    menu2::reset_frame_resources_for_testing();
    input_.snapshot.repeat_delay = 0.5;
    input_.snapshot.repeat_interval = 0.1;
    input_.snapshot.pad_minimum = -1000;
    input_.snapshot.pad_maximum = 1000;
    vessik::core::set_input_device(&input_);
    vessik::core::set_shell(&shell_);
    menu2::CWidgets::GetInstance().ResetForTesting();
    app::reset_mouse_cursor_for_testing();
}

void MenuTest::TearDown() {
    app::reset_mouse_cursor_for_testing();
    // Checked before the reset below, which would hide a leftover widget.
    EXPECT_TRUE(menu2::CWidgets::GetInstance().empty()) << "a test left widgets behind";
    menu2::CWidgets::GetInstance().ResetForTesting();
    menu2::reset_frame_resources_for_testing();
    vessik::core::set_shell(nullptr);
    vessik::core::set_input_device(nullptr);
    GraphicsTest::TearDown();
}

void MenuFontTest::SetUp() {
    MenuTest::SetUp();
    ASSERT_TRUE(InitGdiplus());
    BuildFontPresets();
}

void MenuFontTest::TearDown() {
    ReleaseAllFonts();
    reset_font_presets_for_testing();
    MenuTest::TearDown();
}

// The present parameters are global and must be filled in before SetDevice reads them.
void MenuTest::RestartDevice(std::uint32_t width, std::uint32_t height, gpu::Format depth) {
    reset_d3d_application_for_testing();
    ASSERT_TRUE(LoadDirect3D9Ex(false));
    d3d_present_parameters.back_buffer_width = width;
    d3d_present_parameters.back_buffer_height = height;
    d3d_present_parameters.auto_depth_stencil_format = depth;
    ASSERT_EQ(D3DApp::SetDevice(&d3d_present_parameters, gpu::kDevTypeHal), gpu::kOk);
}

void MenuTest::Frame(double dt) {
    // The clock moves by the same dt that Update gets, so both measures of time agree.
    clock_.Advance(dt);
    menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    widgets.Update(dt);
    widgets.Draw();
    widgets.AdvanceFrameStamp();
}

}  // namespace menu_testing
