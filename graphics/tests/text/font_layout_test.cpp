/*
 * Checks how a string in code page 932 bytes turns into placed glyphs with a colour, a position
 * and a source, and how the same string measures and strips. Hand-made metrics stand in for a real
 * font, so the expected coordinates follow from single bytes of 10 by 20 and cells of 20 by 22.
 * Most tests go through the Layout helper; those that need carried colours, icons or a target size
 * fill a FontLayoutRequest themselves and call LayoutFontText.
 */
#include "graphics/text/font_layout.h"

#include <gtest/gtest.h>

namespace {

// A fixed Shift-JIS font: single bytes 10 wide and 20 high from the atlas,
// cells 20 x 22.
FontLayoutMetrics Gothic() {
    FontLayoutMetrics m;
    for (auto& r : m.single_byte) r = {0, 0, 10, 20};
    m.cell_width = 20;
    m.cell_height = 22;
    m.has_atlas = true;
    m.height = 20;
    return m;
}

// The null callback means no measured advances are supplied, so positions come from the metrics
// alone. The returned end colour is dropped; tests that need it call LayoutFontText directly.
std::vector<PlacedGlyph> Layout(std::string_view text, std::uint32_t flags = 0,
                                std::uint32_t base = 0xFFFFFFFF,
                                const FontLayoutMetrics& m = Gothic()) {
    std::vector<PlacedGlyph> glyphs;
    FontLayoutRequest request;
    request.text = text;
    request.flags = flags;
    request.base_color = base;
    LayoutFontText(m, request, nullptr, glyphs);
    return glyphs;
}

TEST(FontLayout, ColourTagsTakeTheBaseAlphaAndEmptyTagRestores) {
    // Six digits take the base alpha, so FF0000 becomes 80FF0000. Eight digits bring their own
    // alpha, which is scaled by the base: 0x40 * 0x80 / 0xFF is 0x20.
    const auto glyphs = Layout("a[FF0000]b[]c[40000000]d", 0, 0x80FFFFFF);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[0].color, 0x80FFFFFFu);
    EXPECT_EQ(glyphs[1].color, 0x80FF0000u);
    EXPECT_EQ(glyphs[2].color, 0x80FFFFFFu);
    EXPECT_EQ(glyphs[3].color, 0x20000000u);
    EXPECT_EQ(Layout("[FF0000]b", kFontDrawIgnoreColorTags, 0x80FFFFFF)[0].color, 0x80FFFFFFu);
}

TEST(FontLayout, ColourCarriesToTheNextLine) {
    std::vector<PlacedGlyph> glyphs;
    // Zero stands for no carried colour, so the first line starts in the base colour.
    std::uint32_t carried = 0;
    FontLayoutRequest request;
    request.text = "a[00FF00]b";
    request.carried_color = &carried;
    EXPECT_EQ(LayoutFontText(Gothic(), request, nullptr, glyphs), 0xFF00FF00u);
    EXPECT_EQ(carried, 0xFF00FF00u);
    request.text = "c";
    glyphs.clear();
    LayoutFontText(Gothic(), request, nullptr, glyphs);
    EXPECT_EQ(glyphs[0].color, 0xFF00FF00u);
    EXPECT_EQ(carried, 0xFF00FF00u);  // still in force at the end
    request.text = "d[]e";
    LayoutFontText(Gothic(), request, nullptr, glyphs);
    // The empty tag ends the colour, which is handed on as zero and not as the base colour.
    EXPECT_EQ(carried, 0u);
}

TEST(FontLayout, NoMarkupDrawsTagCharactersLiterally) {
    // Eight characters: two tags of three, then a backslash and an "n", not a line break.
    const std::string text = "[1]{2}\\n";
    EXPECT_EQ(Layout(text, kFontNoMarkup).size(), text.size());
    // "[1]" is taken as a colour tag, and "{2}" draws nothing without an icon set.
    EXPECT_EQ(Layout(text).size(), 1u);  // only the escaped "n"
    EXPECT_EQ(StripTextTags(text, kFontNoMarkup), text);
    // Without kFontTransformTags the angle brackets are ordinary text and stay.
    EXPECT_EQ(StripTextTags("a[FF]b{3}c\\[d<90>e", 0), "abc[d<90>e");
    EXPECT_EQ(StripTextTags("a<90:10,5>b<>", kFontTransformTags), "ab");
    EXPECT_EQ(StripTextTags("a[zz]", 0), "a[zz]");  // not a tag
    // An escaped double-byte character keeps both bytes; its trail byte
    // 0x5C, 0x5B or 0x7B escapes or opens nothing.
    EXPECT_EQ(StripTextTags("\\\x83\x5C[FF]x", 0), "\x83\x5Cx");
    // The literal is split because "1" is a hex digit and would otherwise be read as part of the
    // \x5B escape. The trail byte equals "[", so a scan by single bytes would see the tag "[1]"
    // here.
    EXPECT_EQ(StripTextTags("\\\x83\x5B"
                            "1]x",
                            0),
              "\x83\x5B"
              "1]x");
    EXPECT_EQ(StripTextTags("\x83\x7B"
                            "1}",
                            0),
              "\x83\x7B"
              "1}");
}

TEST(FontLayout, DoubleByteCharactersAreOneGlyphAndVoicedMarksMoveBack) {
    // "か" then the voiced mark, in code page 932 bytes.
    const std::string text =
        "\x82\xA9\x81\x4A"
        "a";
    auto glyphs = Layout(text);
    ASSERT_EQ(glyphs.size(), 3u);
    // The lead byte sits in the low half of the code: bytes 82 A9 give 0xA982.
    EXPECT_EQ(glyphs[0].code, 0xA982u);
    EXPECT_EQ(glyphs[0].source, GlyphSource::kCache);
    EXPECT_EQ(glyphs[1].x, 20.0f);
    EXPECT_EQ(glyphs[2].x, 40.0f);
    glyphs = Layout(text, kFontVoicedMarksCombine);
    // The mark goes back one cell, 20 - 20 = 0, and adds no advance, so "a" follows at 20 instead
    // of 40.
    EXPECT_EQ(glyphs[1].x, 0.0f);
    EXPECT_EQ(glyphs[2].x, 20.0f);
    EXPECT_EQ(glyphs[2].source, GlyphSource::kAtlas);
}

TEST(FontLayout, MeasureCountsLinesAndTheHeightOfLinesWithCharacters) {
    const FontTextSize size = MeasureFontText(Gothic(), "a\n\nb", 0, nullptr, nullptr);
    EXPECT_EQ(size.lines, 3);
    // The empty middle line counts as a line but adds no height: 2 * 20 = 40.
    EXPECT_EQ(size.height, 40.0f);
    EXPECT_EQ(size.width, 10.0f);  // half a cell for a non-ANSI fixed font
    FontLayoutMetrics ansi = Gothic();
    ansi.ansi = true;
    // The widest line, "ab", decides. In an ANSI font it comes to 22, not the 20 of two half
    // cells.
    EXPECT_EQ(MeasureFontText(ansi, "ab\r\nc", 0, nullptr, nullptr).width, 22.0f);
}

TEST(FontLayout, IconsNeedAnIconSetAndCountInMeasureOnlyWithTheFlag) {
    EXPECT_TRUE(Layout("{5}").empty());
    FontIconSet icons;
    icons.loaded = true;
    std::vector<PlacedGlyph> glyphs;
    FontLayoutRequest request;
    request.text = "{5}a";
    request.icons = &icons;
    request.base_color = 0x80FF0000;
    LayoutFontText(Gothic(), request, nullptr, glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].source, GlyphSource::kIcon);
    EXPECT_EQ(glyphs[0].code, 5u);
    // Icons keep the alpha of the base colour but not its tint, so the red base leaves the picture
    // white.
    EXPECT_EQ(glyphs[0].color, 0x80FFFFFFu);
    EXPECT_EQ(glyphs[1].x, 20.0f);
    EXPECT_EQ(MeasureFontText(Gothic(), "{5}", 0, &icons, nullptr).width, 0.0f);
    EXPECT_EQ(MeasureFontText(Gothic(), "{5}", kFontMeasureIcons, &icons, nullptr).width, 20.0f);
    // 0x7F is the middle between the largest channel, 0xFF, and the smallest, 0; the alpha stays.
    EXPECT_EQ(GrayOfColour(0x80FF4000, true), 0x807F7F7Fu);
}

TEST(FontLayout, TextBelowTheTargetDrawsNothing) {
    std::vector<PlacedGlyph> glyphs;
    FontLayoutRequest request;
    request.text = "abc";
    // Rows run from 0 to 479, so a line at 480 starts just outside.
    request.y = 480;
    request.target_width = 640;
    request.target_height = 480;
    LayoutFontText(Gothic(), request, nullptr, glyphs);
    EXPECT_TRUE(glyphs.empty());
}

TEST(FontLayout, TransformTagsRotateAndShift) {
    // The numbers after the colon are percentages of 20: 10 gives 2 and 50 gives 10. A single
    // number shifts vertically; a pair is horizontal, then vertical. The empty tag ends the
    // rotation.
    const auto glyphs = Layout("a<90:10>b<45:10,50>c<>d", kFontTransformTags);
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_EQ(glyphs[1].angle, 90.0f);
    EXPECT_EQ(glyphs[1].shift_y, 2.0f);
    EXPECT_EQ(glyphs[2].shift_x, 2.0f);
    EXPECT_EQ(glyphs[2].shift_y, 10.0f);
    EXPECT_EQ(glyphs[3].angle, 0.0f);
    // Without the flag the tag is drawn as its four characters.
    EXPECT_EQ(Layout("a<90>b").size(), 6u);
}

}  // namespace
