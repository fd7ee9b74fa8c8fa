// Menu drawing on the OpenGL back end off-screen, read back as pixels: the
// blurred backdrop, a standard frame, the arrow buttons, a frame menu's
// highlight and scroll thumb, and translucent frames of two menu groups over
// a known background.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/device/d3d_application.h"
#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "menu_fixture.h"
#include "ui/appearance.h"
#include "ui/bokeh.h"
#include "ui/device_guards.h"
#include "ui/frame_menu.h"
#include "ui/grid_menu.h"
#include "ui/widgets.h"
#include "vlib/path_table.h"

namespace {

class MenuPixelTest : public menu_testing::MenuTest {
protected:
    MenuPixelTest(std::uint32_t width = 128, std::uint32_t height = 64)
        : width_(width), height_(height) {}
    void SetUp() override {
        MenuTest::SetUp();
        reset_d3d_application_for_testing();
        std::string why;
        if (!graphics_testing::StartOpenGlDevice(width_, height_, &why)) GTEST_SKIP() << why;
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    }
    void TearDown() override {
        if (d3d_app != nullptr && d3d_app->device != nullptr) d3d_app->device->EndScene();
        MenuTest::TearDown();
    }
    static void Fill(std::uint32_t colour) {
        d3d_app->device->Clear(0, nullptr, gpu::kClearTarget, colour, 1.0f, 0);
    }
    // A picture of `width` x `height` whose pixel (x, y) is colour(x, y).
    template <typename Colour>
    void Picture(const std::string& name, int width, int height, Colour colour) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
        AddFile("bmp\\" + name,
                Png(pixels, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    }

    std::uint32_t width_, height_;
};

// A larger screen, for menus of several rows.
class LargeMenuPixelTest : public MenuPixelTest {
protected:
    LargeMenuPixelTest() : MenuPixelTest(320, 240) {}
};

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr std::uint32_t kMagenta = 0xFFFF00FFu, kYellow = 0xFFFFFF00u, kWhite = 0xFFFFFFFFu;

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

TEST_F(MenuPixelTest, ArrowButtonsShowTheirWholeLowerQuarterCell) {
    // Picture 4 in quarters of 16 x 16: the lower left green, the lower
    // right red, the upper half white.
    Picture("frame4.png", 32, 32, [](int x, int y) {
        return y < 16 ? kWhite : x < 16 ? kGreen : kRed;
    });
    Fill(0xFF000000u);
    menu2::CStandardButtonAppearance up, down;
    up.SetKind(0);
    down.SetKind(2);
    up.SetPosition(40, 32);
    down.SetPosition(90, 32);
    {
        const menu2::CDeviceStateGuard guard(gpu::kTexFPoint);
        menu2::DrawParameter at;
        menu2::Render(up, at);
        menu2::Render(down, at);
    }
    // Each button is its cell one pixel in: 14 x 14 around its position.
    for (const int dx : {-7, -1, 6}) {
        EXPECT_EQ(graphics_testing::BackBufferPixel(40 + dx, 32), 0xFF0000u) << dx;
        EXPECT_EQ(graphics_testing::BackBufferPixel(90 + dx, 32), 0x00FF00u) << dx;
    }
    EXPECT_EQ(graphics_testing::BackBufferPixel(40, 25), 0xFF0000u);
    EXPECT_EQ(graphics_testing::BackBufferPixel(40, 24), 0x000000u) << "above the button";
    EXPECT_EQ(graphics_testing::BackBufferPixel(40 + 7, 32), 0x000000u) << "right of it";
}

TEST_F(MenuPixelTest, TwoMenuGroupsDrawEachTranslucentFrameOnce) {
    // A depth buffer with stencil, so that the groups are masked.
    d3d_app->device->EndScene();
    RestartDevice(width_, height_, gpu::kFmtD24S8);
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    ASSERT_TRUE(InitGdiplus());
    BuildFontPresets();
    // A white background picture at half opacity.
    Picture("frame0.png", 16, 16, [](int, int) { return 0x80FFFFFFu; });
    Fill(0xFF000000u);
    auto back = std::make_shared<menu2::CMenu2>(10.0f, 10.0f, 40.0f, 40.0f, nullptr);
    auto front = std::make_shared<menu2::CMenu2>(70.0f, 10.0f, 40.0f, 40.0f, nullptr);
    for (auto* menu : {back.get(), front.get()}) menu->cursor_enabled = false;
    menu2::CWidgets::GetInstance().Focus(front.get());  // a group of its own
    Frame();
    ASSERT_NE(menu2::CWidgets::GetInstance().stencil_reference(), 0u) << "drawn with the stencil";
    // Half of white over black, once: 0x80 (twice it would be 0xC0).
    EXPECT_EQ(graphics_testing::BackBufferPixel(30, 30), 0x808080u);
    EXPECT_EQ(graphics_testing::BackBufferPixel(90, 30), 0x808080u);
    EXPECT_EQ(graphics_testing::BackBufferPixel(60, 30), 0x000000u) << "between the menus";
    back.reset();
    front.reset();
    ReleaseAllFonts();
    reset_font_presets_for_testing();
}

TEST_F(LargeMenuPixelTest, AFrameMenusThumbShowsItsBodyAndBothCapsAtTheRowScale) {
    // Picture 4: the upper left quarter holds the caps (upper half green,
    // lower half blue); the upper right quarter the body, yellow in its
    // outer rows, red above and magenta below its middle.
    Picture("frame4.png", 32, 32, [](int x, int y) {
        if (y >= 16) return kWhite;
        if (x < 16) return y < 8 ? kGreen : kBlue;
        if (y == 0 || y == 15) return kYellow;
        return y < 8 ? kRed : kMagenta;
    });
    ASSERT_TRUE(InitGdiplus());
    BuildFontPresets();
    SetDefaultFontPreset(GetFontPresets().default_gothic);
    reset_frame_menus_for_testing();
    CMenu::SetDefaultFrame(CPathTable::Get(path_category::kPicture, "frame.png"));
    // At a row height of 30 the frame measures are as drawn; at 60 doubled.
    for (const std::int32_t row_height : {30, 60}) {
        SCOPED_TRACE(row_height);
        Fill(0xFF000000u);
        const int s = row_height / 30;
        std::unique_ptr<CMenu> menu(CMenu::Init(new CMenu, 20, 0, 0, row_height, nullptr, 0, 0));
        ASSERT_NE(menu, nullptr);
        CMenu::Item row;
        row.text = " ";
        for (int i = 0; i < 8; ++i) menu->AddItem(row);
        menu->x = 20;
        menu->width = 100;
        menu->height = 2 * row_height;  // two of eight rows: the thumb is the half piece
        menu->CalcRect();
        CMenu::DrawLayer();
        const int x = menu->item_rect.right + 8 * s;
        const int top = menu->item_rect.top;
        // The body, 16 long at scale 1, from the upper right quarter.
        EXPECT_EQ(graphics_testing::BackBufferPixel(x, top + 3 * s), 0xFF0000u);
        EXPECT_EQ(graphics_testing::BackBufferPixel(x, top + 12 * s), 0xFF00FFu);
        // The top cap a quarter piece above it, the bottom cap after it.
        EXPECT_EQ(graphics_testing::BackBufferPixel(x, top - 4 * s), 0x00FF00u);
        EXPECT_EQ(graphics_testing::BackBufferPixel(x, top + 20 * s), 0x0000FFu);
    }
    reset_frame_menus_for_testing();
    ReleaseAllFonts();
    reset_font_presets_for_testing();
}

}  // namespace
