// The font text widget: font sizes under the draw tree's scale, alignment,
// re-layout only on change, effect offset sets and pass alpha.
#include "ui/font_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/text/d3d_font.h"
#include "menu_fixture.h"

namespace {

namespace widget = vessik::widget;
using vessik::draw_state_t;
using vessik::graphic::matrix_t;

using FontTextTest = menu_testing::MenuFontTest;

// The font is made at the size seen on screen, the nominal size times the tree's scale. Scale 0
// gives the smallest size, 1 pixel, and a mirrored scale counts by its magnitude: 20 x 1.5 = 30.
TEST_F(FontTextTest, TheDrawTreesScaleChoosesThePixelSize) {
    const std::pair<float, std::int32_t> cases[] = {{1, 20}, {2, 40}, {0, 1}, {-1.5f, 30}};
    for (const auto& [scale, pixels] : cases) {
        widget::font_text_t text(20, 0, 0, 0xFFFFFFFF, 1.0);
        draw_state_t context;
        context.transform = std::make_shared<matrix_t>(matrix_t::scaling(scale, scale, 1));
        text.prepare(context);
        EXPECT_EQ(text.pixel_size(), pixels) << scale;
        ASSERT_NE(text.font(), nullptr);
        // Compared without the sign, since a Windows font description may give its height as a
        // negative number.
        EXPECT_EQ(std::abs(text.font()->shared->description.log_font.height), pixels);
    }
    // Texts of one size share their font.
    widget::font_text_t a(24, 0, 0, 0xFFFFFFFF, 1.0), b(24, 5, 5, 0xFFFFFFFF, 1.0);
    draw_state_t context;
    a.prepare(context);
    b.prepare(context);
    // The positions differ, but the size and so the font object are the same.
    EXPECT_EQ(a.font(), b.font());
}

TEST_F(FontTextTest, CentredAlignmentAndNoLayoutForAnEqualText) {
    widget::font_text_t text(20, 100, 100, 0xFFFFFFFF, 1.0);
    text.set_text("Centre");
    draw_state_t context;
    text.prepare(context);
    ASSERT_NE(text.font(), nullptr);
    const std::string s = "Centre";
    // Measuring with the widget's own font keeps the expected offsets right for whatever font is
    // loaded.
    const FontTextSize size =
        text.font()->Measure(s.data(), s.data() + s.size(), 0x10C00u, nullptr, nullptr);
    // Without a set_align call the text is centred: half its width to the left, rounded to whole
    // pixels.
    EXPECT_FLOAT_EQ(text.offset_x(), std::nearbyint(-size.width * 0.5f));
    EXPECT_FLOAT_EQ(text.offset_y(), std::nearbyint(-(20 * 0.25f + size.height * 0.28125f)));
    EXPECT_EQ(text.layouts(), 1);
    // A fresh string with equal contents: the comparison is by text, so the layout count stays at
    // 1.
    text.set_text(std::string("Centre"));
    text.prepare(context);
    EXPECT_EQ(text.layouts(), 1);
    text.set_align(-1, -1);
    text.prepare(context);
    EXPECT_EQ(text.layouts(), 2);
    EXPECT_FLOAT_EQ(text.offset_x(), 0);
    // Top alignment still lifts the text by a quarter of the font size, 20 x 0.25 = 5.
    EXPECT_FLOAT_EQ(text.offset_y(), -5);
}

// The second argument is the font height. Offsets come as a flat list of x, y pairs, so 16 floats
// are eight directions. At height 30 the set is turned by 22.5 degrees, whose cosine is about
// 0.92; at 20 it begins straight up with (0, -2).
TEST(FontTextEffects, OutlineSetsFollowTheFontHeight) {
    const widget::effect_offsets_t large = widget::effect_offsets(2, 30);
    ASSERT_NE(large.offsets, nullptr);
    ASSERT_EQ(large.offsets->size(), 16u);
    EXPECT_FLOAT_EQ((*large.offsets)[0], -0.92f * 1.25f);  // the 22.5-degree set
    const widget::effect_offsets_t small = widget::effect_offsets(2, 20);
    ASSERT_NE(small.offsets, nullptr);
    EXPECT_FLOAT_EQ((*small.offsets)[0], 0);
    EXPECT_FLOAT_EQ((*small.offsets)[1], -2);  // the axes, doubled
    // Kinds 0 and 4 have no offset set, so the pointer is null and callers must check it.
    EXPECT_EQ(widget::effect_offsets(0, 20).offsets, nullptr);
    EXPECT_EQ(widget::effect_offsets(4, 20).offsets, nullptr);
    // An opaque colour: trunc(255 x strength); 1 / sqrt(8) for the outline.
    EXPECT_EQ(widget::effect_pass_alpha(255, large), 90u);
    EXPECT_EQ(widget::effect_pass_alpha(0, large), 0u);
    const widget::effect_offsets_t thick = widget::effect_offsets(3, 30);
    ASSERT_NE(thick.offsets, nullptr);
    // More than 16 pairs, over twice as many as the plain outline has.
    EXPECT_GT(thick.offsets->size(), 32u);  // the rings
}

// The formatted text would be 5001 characters long and is cut to exactly kFormatLimit. A shorter
// text afterwards replaces it whole, with nothing of the long one left over.
TEST(FontTextFormat, ALongFormattedTextIsCutInsteadOfOverrunning) {
    widget::font_text_t text(20, 0, 0, 0xFFFFFFFF, 1.0);
    const std::string long_text(5000, 'x');
    text.set_text_format("%s!", long_text.c_str());
    EXPECT_EQ(text.text().size(), widget::font_text_t::kFormatLimit);
    text.set_text_format("%d items", 12);
    EXPECT_EQ(text.text(), "12 items");
}

}  // namespace
