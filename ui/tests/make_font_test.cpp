// Fonts made by preset.
#include "ui/make_font.h"

#include <gtest/gtest.h>

#include "core/dpi.h"
#include "graphics/tests/graphics_fixture.h"
#include "graphics/text/d3d_font.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"

namespace {

// Each test starts and ends with the MakeFont state reset, so a resolution read in one test is not
// still there in the next.
class MakeFontTest : public graphics_testing::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(InitGdiplus());
        BuildFontPresets();
        menu2::reset_make_font_for_testing();
    }
    void TearDown() override {
        set_display_dpi_query_for_testing(nullptr);
        menu2::reset_make_font_for_testing();
        ReleaseAllFonts();
        reset_font_presets_for_testing();
        GraphicsTest::TearDown();
    }
};

// a and b stay alive while the list is counted, so the change from listed to listed + 1 and back
// comes from c alone. Equal arguments give distinct objects, not a shared one.
TEST_F(MakeFontTest, EqualRequestsMakeSeparateFontsOfTheRequestedSize) {
    const std::shared_ptr<D3DFont> a = menu2::MakeFont(20, 0, false);
    const std::shared_ptr<D3DFont> b = menu2::MakeFont(20, 0, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->shared->description.log_font.height, 20);
    const std::size_t listed = font_list_size();
    {
        const std::shared_ptr<D3DFont> c = menu2::MakeFont(20, 0, true);
        EXPECT_EQ(font_list_size(), listed + 1);
    }
    EXPECT_EQ(font_list_size(), listed);  // the last reference drops the font
    // Preset 4 has no font and yields null, unlike 0, 1 and 2 used in this file.
    EXPECT_EQ(menu2::MakeFont(20, 4, false), nullptr);
}

TEST_F(MakeFontTest, OutlineIsThePresetsOwnUnlessAsked) {
    struct Case {
        int preset;
        float outline;
        float expected;
    } cases[] = {
        {2, std::numeric_limits<float>::quiet_NaN(), 0.35f},
        {2, 0.5f, 0.5f},
        {0, std::numeric_limits<float>::quiet_NaN(),
         GetFontPresets().default_gothic.regular.baseline_shift_ratio},
    };
    // NaN stands for "not given": preset 2 then takes 0.35, while an explicit 0.5 replaces it.
    for (const Case& c : cases) {
        const std::shared_ptr<D3DFont> font = menu2::MakeFont(16, c.preset, false, 0, 0, c.outline);
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->shared->description.baseline_shift_ratio, c.expected) << c.preset;
    }
}

// The query lambda captures nothing, so its answer lives here, where the test can change it
// between calls.
std::uint32_t g_vertical_dpi = 0;

TEST_F(MakeFontTest, TheScreensVerticalResolutionIsReadByTheFirstCallOnly) {
    set_display_dpi_query_for_testing([](int, std::uint32_t* x, std::uint32_t* y) {
        *x = 96;
        *y = g_vertical_dpi;
        return true;
    });
    g_vertical_dpi = 144;
    EXPECT_EQ(menu2::FontVerticalDpi(), 0u);
    menu2::MakeFont(20, 0, false);
    EXPECT_EQ(menu2::FontVerticalDpi(), 144u);
    // The query would now answer 120, and even another preset must leave the stored 144 alone.
    g_vertical_dpi = 120;
    menu2::MakeFont(20, 1, false);
    EXPECT_EQ(menu2::FontVerticalDpi(), 144u);
}

}  // namespace
