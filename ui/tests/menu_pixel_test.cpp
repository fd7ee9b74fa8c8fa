// Menu drawing on the OpenGL back end off-screen, read back as pixels: the
// blurred backdrop, a standard frame and a frame menu's highlight over a
// known background.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/d3d_application.h"
#include "graphics/d3d_font.h"
#include "graphics/font_preset.h"
#include "graphics/gdiplus_resources.h"
#include "graphics/tests/graphics_fixture.h"
#include "menu_fixture.h"
#include "ui/appearance.h"
#include "ui/bokeh.h"
#include "ui/device_guards.h"
#include "ui/frame_menu.h"

namespace {

class MenuPixelTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(128, 64, &why)) GTEST_SKIP() << why;
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    }
    void TearDown() override {
        if (d3d_app != nullptr && d3d_app->device != nullptr) d3d_app->device->EndScene();
        MenuTest::TearDown();
    }
    static void Fill(std::uint32_t colour) {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget, colour, 1.0f, 0);
    }
};

TEST_F(MenuPixelTest, TheBackdropDarkensTheScreenBehindIt) {
    Fill(0xFF808080u);
    std::unique_ptr<menu2::bokeh_t> holder;
    ASSERT_TRUE(menu2::DrawBokeh(holder, {16, 8, 112, 56}, 1.0f));
    const std::uint32_t outside = graphics_testing::BackBufferPixel(4, 4);
    EXPECT_EQ(outside, 0x808080u);
    // On an even background the first tap leaves 0xB2/0xFF of it (89 of
    // 128); the eight weaker taps blend some of the copy back in.
    const std::uint32_t centre = graphics_testing::BackBufferPixel(64, 32);
    EXPECT_GE(centre & 0xFF, 89u) << std::hex << centre;
    EXPECT_LT(centre & 0xFF, 126u) << std::hex << centre;
    EXPECT_EQ(centre >> 16, centre & 0xFF);
    // Alpha 0 leaves the screen as it was.
    Fill(0xFF808080u);
    ASSERT_TRUE(menu2::DrawBokeh(holder, {16, 8, 112, 56}, 0.0f));
    EXPECT_EQ(graphics_testing::BackBufferPixel(64, 32), 0x808080u);
}

TEST_F(MenuPixelTest, AStandardFrameDrawsItsPicturesAroundTheInnerArea) {
    AddFile("bmp\\frame0.png", Png(std::vector<std::uint32_t>(16 * 16, 0xFF0000FFu), 16, 16));
    for (int i = 1; i < 4; ++i)
        AddFile("bmp\\frame" + std::to_string(i) + ".png",
                Png(std::vector<std::uint32_t>(8 * 8, 0xFFFFFFFFu), 8, 8));
    Fill(0xFF400000u);
    menu2::CStandardFrameAppearance frame;
    frame.SetScale(1);
    frame.SetSize(40, 20);
    menu2::DrawParameter parameter(30, 20);
    {
        const menu2::CDeviceStateGuard guard(gpu::kTexFPoint);
        menu2::Render(frame, parameter);
    }
    EXPECT_EQ(graphics_testing::BackBufferPixel(50, 30), 0x0000FFu);  // background
    EXPECT_EQ(graphics_testing::BackBufferPixel(28, 30), 0xFFFFFFu);  // left edge
    EXPECT_EQ(graphics_testing::BackBufferPixel(50, 17), 0xFFFFFFu);  // top edge
    EXPECT_EQ(graphics_testing::BackBufferPixel(10, 30), 0x400000u);  // outside
}

TEST_F(MenuPixelTest, TheSelectedRowOfTheActiveFrameMenuIsHighlighted) {
    ASSERT_TRUE(InitGdiplus());
    BuildFontPresets();
    SetDefaultFontPreset(GetFontPresets().default_gothic);
    reset_frame_menus_for_testing();
    Fill(0xFF400000u);
    {
        std::unique_ptr<CMenu> menu(CMenu::Init(new CMenu, 4, 0, 0, 20, nullptr, 0, 0));
        ASSERT_NE(menu, nullptr);
        CMenu::Item row;
        for (const char* text : {" ", " "}) {
            row.text = text;
            menu->AddItem(row);
        }
        menu->width = 100;
        menu->CalcRect();
        CMenu::Activate(menu.get());
        CMenu::DrawLayer();
        const gpu::Rect& rows = menu->item_rect;
        // Additive blue at full strength over the selected row only.
        EXPECT_EQ(graphics_testing::BackBufferPixel(rows.left + 50, rows.top + 10), 0x4000A0u);
        EXPECT_EQ(graphics_testing::BackBufferPixel(rows.left + 50, rows.top + 30), 0x400000u);
    }
    reset_frame_menus_for_testing();
    ReleaseAllFonts();
    reset_font_presets_for_testing();
}

}  // namespace
