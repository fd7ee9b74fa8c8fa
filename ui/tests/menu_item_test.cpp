// Grid menu cells: aligned and outlined text, its layout cache, hanging
// punctuation and the default balloon.
#include "ui/menu_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/text/d3d_font.h"
#include "graphics/text/font_layout.h"
#include "graphics/text/font_preset.h"
#include "graphics/text/gdiplus_resources.h"
#include "menu_fixture.h"
#include "ui/make_font.h"

namespace {

using menu2::CMenu2Item;

TEST(HangingPunctuationTest, OnlyATrailingCommaOrStopOfOneLineIsMadeHalfWidth) {
    struct Case {
        const char* text;
        const char* measured;
    } cases[] = {
        {"はい、", "はい､"},
        {"はい。", "はい｡"},
        {"はい、  ", "はい､  "},
        {"は、い", "は、い"},      // mid-text: unchanged
        {"は\nい。", "は\nい。"},  // two lines: the pattern's dot stops at the break
        {"はい。\n", "はい｡\n"},   // a trailing break is white space
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(menu2::HangingPunctuation(c.text), c.measured) << c.text;
}

TEST(MenuItemTest, ColourChangesBumpTheChangeCounter) {
    CMenu2Item item(0, "x", 0xFF204060u, {});
    EXPECT_EQ(item.colours[2], 0xFF102030u);
    const std::int32_t before = item.change;
    item.SetColour(0xFF204060u);
    EXPECT_EQ(item.change, before);
    item.SetColour(0x80FFFFFFu);
    EXPECT_EQ(item.change, before + 3);
    item.SetMarkedColour();
    EXPECT_EQ(item.colours[1], 0xFF40FF80u);
    item.change = -1;
    item.Touch();
    EXPECT_EQ(item.change, 1);  // never 0
}

class MenuItemDrawTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        RestartDevice(400, 100, gpu::kFmtD16);
        ASSERT_TRUE(InitGdiplus());
        BuildFontPresets();
        font_ = menu2::MakeFont(20, 0, false);
        ASSERT_NE(font_, nullptr);
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    }
    void TearDown() override {
        d3d_app->device->EndScene();
        font_.reset();
        ReleaseAllFonts();
        reset_font_presets_for_testing();
        MenuTest::TearDown();
    }
    // Draws the item in a 200 x 40 cell at (10, 20); the leftmost vertex x of
    // every draw (-1 when nothing was drawn) and the number of draws.
    std::pair<float, std::size_t> Draw(CMenu2Item& item, std::int32_t state = 0) {
        backend_->ClearRecords();
        CMenu2Item::SDrawParam parameter;
        parameter.font = font_.get();
        parameter.item = &item;
        parameter.state = state;
        parameter.x = 10;
        parameter.y = 20;
        parameter.width = 200;
        parameter.height = 40;
        CMenu2Item::CDefaultDraw(parameter);
        if (backend_->draws().empty()) return {-1.0f, 0};
        float left = 1e9f;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            for (std::size_t at = 0; at + 4 <= draw.vertices.size(); at += 28) {
                float x = 0;
                std::memcpy(&x, draw.vertices.data() + at, 4);
                left = std::min(left, x);
            }
        }
        return {left, backend_->draws().size()};
    }
    std::shared_ptr<D3DFont> font_;
};

TEST_F(MenuItemDrawTest, ATrailingCommaHangsOutOfRightAlignment) {
    const std::int32_t right = CMenu2Item::kAlignRight | CMenu2Item::kHangingPunctuation;
    struct Case {
        const char* text;
        const char* as_if;
    } cases[] = {{"はい、", "はい､"}, {"はい、  ", "はい､  "}, {"はい。", "はい｡"}};
    for (const Case& c : cases) {
        CMenu2Item item(right, c.text, {});
        CMenu2Item half(right, c.as_if, {});
        EXPECT_FLOAT_EQ(Draw(item).first, Draw(half).first) << c.as_if;
    }
    CMenu2Item half(right, "はい､", {});
    const float expected = Draw(half).first;
    // Without the flag the full-width comma is measured as it is.
    CMenu2Item plain(CMenu2Item::kAlignRight, "はい、", {});
    EXPECT_LT(Draw(plain).first, expected);
}

TEST_F(MenuItemDrawTest, TheLayoutIsMeasuredOnlyWhenItsKeyChanges) {
    CMenu2Item item(CMenu2Item::kAlignCentre, "abc", {});
    const float centred = Draw(item).first;
    ASSERT_NE(item.layout, nullptr);
    // A cached offset is used as it is while item, font and cell stay.
    item.layout->x += 30;
    EXPECT_FLOAT_EQ(Draw(item).first, centred + 30);
    item.SetColour(0xFFFF0000u);  // the item changed: measured again
    EXPECT_FLOAT_EQ(Draw(item).first, centred);
    // Top-left items keep no cache.
    CMenu2Item top_left(CMenu2Item::kAlignTop, "abc", {});
    Draw(top_left);
    EXPECT_EQ(top_left.layout, nullptr);
}

TEST_F(MenuItemDrawTest, TextUsesTheFontsFormatAndLeavesItsLowBitsCleared) {
    // Right-aligned, a colour tag takes no room; under the font's own
    // no-markup format the tag is text and pushes the start to the left.
    CMenu2Item tagged(CMenu2Item::kAlignRight, "[FF0000]ab", {});
    const std::uint32_t own = font_->flags;
    const float with_markup = Draw(tagged).first;
    font_->flags = own | kFontNoMarkup | 0x5u;
    CMenu2Item literal(CMenu2Item::kAlignRight, "[FF0000]ab", {});
    EXPECT_LT(Draw(literal).first, with_markup);
    EXPECT_EQ(font_->flags, (own | kFontNoMarkup) & ~7u)
        << "the per-draw bits are cleared, the rest kept";
    font_->flags = own;
}

TEST_F(MenuItemDrawTest, OutlinesDrawFirstAndNothingDrawsAtAlphaZero) {
    CMenu2Item item(0, "abc", {});
    item.outline_colour = 0xFF000000u;
    EXPECT_EQ(Draw(item).second, 2u);  // the outline pass, then the text
    item.colours[0] = 0x00FFFFFFu;
    EXPECT_EQ(Draw(item).second, 0u);
    // A faint text has no outline left: 20 x (20/255)^1.68 x 0.354 < 1.
    item.colours[0] = 0x14FFFFFFu;
    EXPECT_EQ(Draw(item).second, 1u);
}

TEST_F(MenuItemDrawTest, TheDefaultBalloonSitsAtTheCellCentreAtMost16PixelsDown) {
    CMenu2Item item(0, "abc", {});
    CMenu2Item::SBalloonParam parameter;
    parameter.item = &item;
    parameter.x = 10;
    parameter.y = 20;
    parameter.width = 100;
    parameter.height = 60;
    EXPECT_EQ(CMenu2Item::CDefaultBalloon(parameter), 0u);  // no balloon text
    item.balloon_text = "help";
    EXPECT_NE(CMenu2Item::CDefaultBalloon(parameter), 0u);
    float x = 0, y = 0;
    ASSERT_TRUE(menu2::CWidgets::GetInstance().PendingBalloon(x, y));
    EXPECT_FLOAT_EQ(x, 60);
    EXPECT_FLOAT_EQ(y, 36);
    parameter.height = 20;
    CMenu2Item::CDefaultBalloon(parameter);
    ASSERT_TRUE(menu2::CWidgets::GetInstance().PendingBalloon(x, y));
    EXPECT_FLOAT_EQ(y, 30);
}

}  // namespace
