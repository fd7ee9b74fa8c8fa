/*
 * Checks the conversion of glyph coverage to alpha and the cells rendered from a real face. The
 * pixel test plays the part of the device: it lays a line out, renders each glyph into a cell and
 * copies the cells into a byte array at the layout's positions. Counting the inked pixels by
 * column then shows whether layout and renderer agree on where a character lies.
 */
#include "graphics/text/glyph_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/text/font_layout.h"
#include "graphics/text/gdiplus_resources.h"

namespace {

TEST(GlyphRenderer, GammaThinsSmallRegularAntialiasedFonts) {
    EXPECT_EQ(GlyphGammaPercent(true, 400, 20), 60);
    EXPECT_EQ(GlyphGammaPercent(true, 400, 30), 80);
    // Zero means that no correction is applied, here because the font is large enough.
    EXPECT_EQ(GlyphGammaPercent(true, 400, 35), 0);
    EXPECT_EQ(GlyphGammaPercent(true, 700, 20), 0);
    EXPECT_EQ(GlyphGammaPercent(false, 400, 20), 0);
    EXPECT_EQ(GlyphCoverageToAlpha(0, 60), 0);
    EXPECT_EQ(GlyphCoverageToAlpha(63, 0), 255);
    // Coverage runs from 0 to 63, and a corrected value v other than zero becomes 4 * v + 3, so 63
    // gives 255. For 32 at 60 percent, 63 * (32 / 63)^0.6 is about 42.
    EXPECT_EQ(GlyphCoverageToAlpha(32, 60), 4 * 42 + 3);
}

// Holds one 24 pixel font for the tests. GDI+ has to run before the font is requested, hence the
// order in SetUp.
class GlyphPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitGdiplus());
        text::LogFontA log_font;
        log_font.height = 24;
        log_font.weight = 400;
        log_font.char_set = 128;
        std::strcpy(log_font.face_name, "ＭＳ ゴシック");
        font = GetGdiplusFont(log_font);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override { ShutdownGdiplus(); }

    // Renders at height 24 into a cell of 24 by 28, as a fixed font and without gamma correction.
    GlyphCellImage Render(std::uint32_t code) {
        GlyphCellImage image;
        EXPECT_TRUE(RenderGlyphCell(*font, text::TextRenderingHint::kAntiAlias, code, 24, 24, 28,
                                    false, 0, image));
        return image;
    }

    std::shared_ptr<text::Font> font;
};

// Code page 932 characters rendered into cells and placed where the layout
// puts them: ink appears inside each glyph's advance and nowhere else.
TEST_F(GlyphPixels, CharactersInkWhereTheLayoutPlacesThem) {
    // The literal is split because "A" is a hex digit and would join the escape before it.
    const std::string line =
        "\x8A\xBF\x8E\x9A"
        "A";  // two kanji, then "A"
    FontLayoutMetrics metrics;
    for (auto& r : metrics.single_byte) r = {0, 0, 14, 28};
    metrics.cell_width = 24;
    metrics.cell_height = 28;
    metrics.height = 24;
    std::vector<PlacedGlyph> glyphs;
    FontLayoutRequest request;
    // The line starts at 4, so the kanji cover 4 to 28 and 28 to 52, and "A" starts at 52.
    request.x = 4;
    request.text = line;
    LayoutFontText(metrics, request, nullptr, glyphs);
    ASSERT_EQ(glyphs.size(), 3u);

    constexpr int kWidth = 96, kHeight = 32;
    std::vector<std::uint8_t> target(kWidth * kHeight, 0);
    for (const PlacedGlyph& glyph : glyphs) {
        const GlyphCellImage cell = Render(glyph.code);
        for (int y = 0; y < cell.height; ++y) {
            for (int x = 0; x < cell.width; ++x) {
                const int tx = static_cast<int>(glyph.x) + x, ty = static_cast<int>(glyph.y) + y;
                if (tx < kWidth && ty < kHeight) {
                    // The larger value wins, so the blank part of one cell cannot erase ink from
                    // another where they overlap. The cell of "A" is 24 wide although its advance
                    // is 12.
                    target[ty * kWidth + tx] =
                        std::max(target[ty * kWidth + tx], cell.alpha[y * cell.width + x]);
                }
            }
        }
    }
    const auto ink = [&](int from, int to) {
        int count = 0;
        for (int y = 0; y < kHeight; ++y) {
            // Only pixels above half coverage count, which leaves out faint antialiased edges.
            for (int x = from; x < to; ++x) count += target[y * kWidth + x] > 128;
        }
        return count;
    };
    EXPECT_EQ(ink(0, 4), 0);     // left of the text
    EXPECT_GT(ink(4, 28), 20);   // first kanji
    EXPECT_GT(ink(28, 52), 20);  // second kanji
    EXPECT_GT(ink(52, 64), 5);   // "A" in half a cell
    // Two pixels of slack after the end at 64 allow for ink that reaches slightly over.
    EXPECT_EQ(ink(66, 96), 0);   // past the text
}

TEST_F(GlyphPixels, AdvancesOfGlyphsAndBlanks) {
    // Bytes 8A BF with the lead byte in the low half, as in the layout's codes.
    const GlyphCellImage kanji = Render(0xBF8A);
    EXPECT_GT(kanji.advance, 12.0f);
    EXPECT_LE(kanji.advance, 24.0f);
    EXPECT_EQ(Render(' ').advance, 12.0f);     // a fixed font's blank: half a cell
    EXPECT_EQ(Render(0x4081).advance, 24.0f);  // the double-byte blank: a cell
}

}  // namespace
