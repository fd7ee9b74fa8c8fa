/*
 * Checks the arithmetic that prepares a font: cleaning up its description, choosing the cache
 * texture side, sizing a cell and packing the single-byte characters into an atlas. These steps
 * work on plain numbers; only the last test starts GDI+ and measures an installed face.
 * Descriptions go through AdjustFontDescription first, because the later steps expect a positive
 * height and a filled width.
 */
#include "graphics/text/font_setup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/text/gdiplus_resources.h"

namespace {

FontDescription Description(int height, std::uint32_t flags = 0) {
    FontDescription d;
    d.log_font.height = height;
    d.log_font.weight = 400;
    d.log_font.quality = 0;
    d.flags = flags;
    return d;
}

TEST(FontSetup, AdjustingTheDescription) {
    // The negative height turns positive, the width becomes half of it, and the unset quality 0
    // becomes 4.
    const FontDescription a = AdjustFontDescription(Description(-24), false);
    EXPECT_EQ(a.log_font.height, 24);
    EXPECT_EQ(a.log_font.width, 12);
    EXPECT_EQ(a.log_font.quality, 4);
    // Half of 1 would be 0, so the width is held at 1 or more.
    EXPECT_EQ(AdjustFontDescription(Description(1), false).log_font.width, 1);
    FontDescription plain = Description(16);
    plain.log_font.quality = 3;
    EXPECT_EQ(AdjustFontDescription(plain, false).log_font.quality, 3);
    // With kFontPitchFromFace the low two bits follow the face: 3 for a variable pitch and 0 for a
    // fixed one. If kFontProportional was given as well, a variable pitch yields 2.
    EXPECT_EQ(AdjustFontDescription(Description(16, kFontPitchFromFace), true).flags & 3, 3u);
    EXPECT_EQ(AdjustFontDescription(Description(16, kFontPitchFromFace), false).flags & 3, 0u);
    EXPECT_EQ(
        AdjustFontDescription(Description(16, kFontPitchFromFace | kFontProportional), true).flags &
            3,
        2u);
}

TEST(FontSetup, GlyphCacheTextureSizeFollowsHeightAndFlags) {
    // A requested side other than zero wins, as 128 does in the last case. Otherwise the side
    // grows with the height, and the pitch flags raise it for small fonts: 12 with flags 3 needs
    // 512, while 16 without flags fits 256.
    struct Case {
        int height;
        std::uint32_t flags, requested, expected;
    } cases[] = {
        {16, 0, 0, 256},  {30, 0, 0, 512},   {200, 0, 0, 2048}, {12, 3, 0, 512},
        {40, 2, 0, 1024}, {200, 1, 0, 2048}, {16, 0, 128, 128},
    };
    for (const Case& c : cases) {
        const FontDescription d = AdjustFontDescription(Description(c.height, c.flags), false);
        EXPECT_EQ(GlyphCacheTextureSize(d, c.requested), c.expected) << c.height;
    }
}

TEST(FontSetup, CellSizes) {
    std::int32_t w = 0, h = 0;
    FontDescription d = AdjustFontDescription(Description(24), false);
    GlyphCellSize(d, 26.2f, 12, &w, &h);
    EXPECT_EQ(w, 24);
    // The measured height is rounded up: 26.2 gives 27.
    EXPECT_EQ(h, 27);
    d.log_font.weight = 700;
    d.log_font.italic = 1;
    GlyphCellSize(d, 10, 12, &w, &h);
    // Bold adds one pixel and italic three.
    EXPECT_EQ(w, 24 + 1 + 3);
    // The measured 10 is below the font height, which is the lower limit.
    EXPECT_EQ(h, 24);
}

TEST(FontSetup, AtlasDoublesItsSideUntilTheCharactersFit) {
    SingleByteBoxes boxes;
    for (auto& box : boxes) box = {0, 0, 10, 20};
    // 12 wide glyphs with a gap of 5 at side 128: 7 per row, 14 rows of 20.
    EXPECT_FALSE(LayoutAsciiAtlas(boxes, 0, 128).has_value());
    // 95 characters at 13 per row take 8 rows of 20, so 160 pixels fit into 256.
    EXPECT_EQ(AsciiAtlasSide(boxes, 0), 256);
    const auto rects = *LayoutAsciiAtlas(boxes, 0, 256);
    EXPECT_EQ(rects[0], (ScreenRect{0, 0, 12, 20}));
    // The drawn width of 12 is the box plus 2; the gap has grown from 5 to 8 with the side.
    EXPECT_EQ(rects[1].left, 12 + 8);
    EXPECT_EQ(rects[13], (ScreenRect{0, 20, 12, 40}));  // 13 per row at 256
}

TEST(FontSetup, MeasuredCharactersOfAnInstalledFace) {
    ASSERT_TRUE(InitGdiplus());
    text::LogFontA log_font;
    log_font.height = 20;
    log_font.weight = 400;
    std::strcpy(log_font.face_name, "ＭＳ ゴシック");
    const auto font = GetGdiplusFont(log_font);
    ASSERT_NE(font, nullptr);
    SingleByteBoxes boxes;
    ASSERT_TRUE(MeasureSingleByteCharacters(*font, text::TextRenderingHint::kAntiAlias, boxes));
    EXPECT_GT(boxes[0].width, 0.0f);  // the blank, from the string box
    // Boxes are indexed by character code minus 0x20, the first printable one.
    EXPECT_GT(boxes['W' - 0x20].width, 5.0f);
    EXPECT_GT(boxes['W' - 0x20].height, 10.0f);
    ShutdownGdiplus();
}

}  // namespace
