// Fonts, measurement and drawing of the text layer, on the IPA and
// Liberation fonts that install-deps provides.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text/gdiplus.h"

namespace {

// Builds the description the tests pass in, with a negative height for the em and a positive one
// for the cell. The copy takes at most 31 bytes into a zeroed array, so the name stays
// zero-terminated even when cut.
text::LogFontA Describe(const char* face, int height, int weight = text::kWeightRegular) {
    text::LogFontA log_font;
    log_font.height = height;
    log_font.weight = weight;
    log_font.char_set = text::kCharsetShiftJis;
    std::strncpy(log_font.face_name, face, sizeof(log_font.face_name) - 1);
    return log_font;
}

class TextTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, and nothing here shuts the layer down again, so
    // Startup has to return kOk on a running layer too. A failed assertion here keeps the test
    // body from running.
    void SetUp() override { ASSERT_EQ(text::Startup(), text::Status::kOk); }

    std::shared_ptr<text::Font> Make(const char* face, int height,
                                     int weight = text::kWeightRegular) {
        // Starts as an error, so the check passes only when FromLogFont writes kOk itself. The
        // font is returned even after a failed check.
        text::Status status = text::Status::kGenericError;
        auto font = text::Font::FromLogFont(Describe(face, height, weight), &status);
        EXPECT_EQ(status, text::Status::kOk) << face;
        return font;
    }
};

TEST_F(TextTest, WindowsJapaneseFacesMapToTheIpaFonts) {
    struct Case {
        const char* face;
        const char* family;
    };
    // Pairs fixed-pitch names with the fixed IPA faces and proportional names with the P variants.
    const Case cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"メイリオ", "IPAPGothic"},     {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"BIZ UDゴシック", "IPAGothic"},
    };
    for (const auto& c : cases) {
        auto font = Make(c.face, -20);
        ASSERT_NE(font, nullptr) << c.face;
        EXPECT_EQ(font->family(), c.family) << font->file();
    }
}

TEST_F(TextTest, OnlyFamiliesReallyInstalledAreReported) {
    EXPECT_TRUE(text::IsFontFamilyInstalled("IPAGothic"));
    // The name is matched without regard to case.
    EXPECT_TRUE(text::IsFontFamilyInstalled("ipagothic"));
    // This name does map to IPAGothic when a font is made from it, but a substitute must not make
    // the family count as installed.
    EXPECT_FALSE(text::IsFontFamilyInstalled("BIZ UDゴシック"));
    EXPECT_FALSE(text::IsFontFamilyInstalled(""));
}

TEST_F(TextTest, HeightsFollowTheDescription) {
    // The same number with opposite signs: -22 asks for an em of 22 pixels, while 22 asks for
    // ascent plus descent of 22, which leaves a smaller em.
    auto em = Make("ＭＳ ゴシック", -22);
    auto cell = Make("ＭＳ ゴシック", 22);
    EXPECT_FLOAT_EQ(em->size(), 22.0f);
    EXPECT_LT(cell->size(), 22.0f);  // a positive height is the cell, ascent plus descent
    EXPECT_NEAR(cell->cell_ascent() + cell->cell_descent(), 22.0f, 0.01f);
}

TEST_F(TextTest, MeasureAddsPaddingAndDropsTrailingBlanks) {
    auto font = Make("ＭＳ ゴシック", -24);
    // Measuring draws nothing; the bitmap is here because a Graphics needs a target.
    text::Bitmap bitmap(64, 64, text::PixelFormat::kRgb565);
    text::Graphics graphics(bitmap);
    // This hint leaves advances unrounded, which is why the widths are compared with a small
    // tolerance.
    graphics.SetTextRenderingHint(text::TextRenderingHint::kAntiAlias);
    const float pad = 24.0f / 6.0f;
    text::RectF one;
    text::RectF two;
    text::RectF trailing;
    text::RectF blank;
    ASSERT_EQ(graphics.MeasureString(L"A", *font, {}, nullptr, &one), text::Status::kOk);
    // With a padding of 4 and an advance of 12, the wider first line gives 2 * 12 + 2 * 4 = 32,
    // and the line break gives two line heights.
    graphics.MeasureString(L"AA\nA", *font, {}, nullptr, &two);
    graphics.MeasureString(L"A  ", *font, {}, nullptr, &trailing);
    graphics.MeasureString(L" ", *font, {}, nullptr, &blank);
    // Taking both paddings off the measured width leaves the bare advance: 20 - 8 = 12.
    const float advance = one.width - 2 * pad;
    EXPECT_NEAR(advance, 12.0f, 0.01f);  // a half-width cell of a fixed-pitch face
    EXPECT_NEAR(two.width, 2 * advance + 2 * pad, 0.01f);
    EXPECT_NEAR(two.height, 2 * font->line_height(), 0.01f);
    EXPECT_FLOAT_EQ(trailing.width, one.width);
    // The blank itself is dropped as trailing, so only the paddings remain: 8 pixels.
    EXPECT_FLOAT_EQ(blank.width, 2 * pad);
}

TEST_F(TextTest, CharacterRangesStartAfterPaddingAndSkipBlanks) {
    auto font = Make("ＭＳ ゴシック", -24);
    text::Bitmap bitmap(8, 8, text::PixelFormat::kRgb565);
    text::Graphics graphics(bitmap);
    text::StringFormat format;
    // The first range is the W, the second the blank at the end.
    format.SetMeasurableCharacterRanges({{1, 1}, {2, 1}});
    std::vector<text::RectF> regions;
    ASSERT_EQ(graphics.MeasureCharacterRanges(L"AW ", *font, {10, 5, 0, 0}, format, &regions),
              text::Status::kOk);
    ASSERT_EQ(regions.size(), 2u);
    // Layout x 10, padding 4 and the 12-pixel advance of the A put the W at 26.
    EXPECT_NEAR(regions[0].x, 10 + 4 + 12, 0.01f);
    EXPECT_NEAR(regions[0].width, 12, 0.01f);
    EXPECT_FLOAT_EQ(regions[0].y, 5);
    // The blank range keeps its place in the result, with an empty rectangle.
    EXPECT_FLOAT_EQ(regions[1].width, 0);
}

// Bounding box of the non-black pixels.
struct Box {
    // The starting values describe an empty box: the first inked pixel replaces all four edges,
    // and right stays -1 when nothing was drawn.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int partial = 0;  // pixels neither black nor full white
};

Box Ink(const text::Bitmap& bitmap) {
    Box box;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // Alpha is masked off because a 5-6-5 pixel reads back with alpha 0xFF, which would
            // make black look like ink.
            const std::uint32_t pixel = bitmap.GetPixel(x, y) & 0xFFFFFF;
            if (pixel == 0) continue;
            if (pixel != 0xFFFFFF) ++box.partial;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

TEST_F(TextTest, DrawsInsideTheLayoutBoxInBothHints) {
    auto font = Make("ＭＳ ゴシック", -24);
    for (auto hint : {text::TextRenderingHint::kSingleBitPerPixelGridFit,
                      text::TextRenderingHint::kAntiAlias}) {
        text::Bitmap bitmap(64, 40, text::PixelFormat::kRgb565);
        text::Graphics graphics(bitmap);
        graphics.SetTextRenderingHint(hint);
        // White text on black makes the pixel value show the coverage: black for none, white for
        // full, anything between for a partly covered pixel.
        graphics.Clear(0xFF000000);
        ASSERT_EQ(graphics.DrawString(L"日", *font, {0, 0}, nullptr, 0xFFFFFFFF),
                  text::Status::kOk);
        const Box box = Ink(bitmap);
        // Checked before the edges, since an empty box would meet the left, top and bottom limits
        // without any ink.
        ASSERT_GE(box.right, 0) << "nothing drawn";
        EXPECT_GE(box.left, 4);  // after the left padding
        // The full-width character takes one em, so its ink lies between the padding at 4 and 4 +
        // 24 = 28.
        EXPECT_LE(box.right, 4 + 24);
        EXPECT_GE(box.top, 0);
        // The extra pixel leaves room for rounding the baseline to a whole row.
        EXPECT_LE(box.bottom, static_cast<int>(font->line_height()) + 1);
        if (hint == text::TextRenderingHint::kSingleBitPerPixelGridFit) {
            EXPECT_EQ(box.partial, 0) << "one-bit glyphs have no partial coverage";
        } else {
            EXPECT_GT(box.partial, 0) << "antialiased glyphs have partial coverage";
        }
    }
}

TEST_F(TextTest, BoldIsWiderAndTextMetricsTellThePitch) {
    auto regular = Make("ＭＳ Ｐゴシック", -20);
    auto bold = Make("ＭＳ Ｐゴシック", -20, text::kWeightBold);
    text::Bitmap bitmap(8, 8, text::PixelFormat::kArgb32);
    text::Graphics graphics(bitmap);
    text::RectF r;
    text::RectF b;
    graphics.MeasureString(L"mmmm", *regular, {}, nullptr, &r);
    graphics.MeasureString(L"mmmm", *bold, {}, nullptr, &b);
    // For a face without a bold style the width comes from emboldening: at 20 pixels the strength
    // is 53/64, about 0.83 pixels per glyph, or some 3.3 over the four letters.
    EXPECT_GT(b.width, r.width);

    text::TextMetrics fixed;
    text::TextMetrics variable;
    ASSERT_TRUE(text::GetTextMetrics(Describe("ＭＳ ゴシック", -20), &fixed));
    ASSERT_TRUE(text::GetTextMetrics(Describe("ＭＳ Ｐゴシック", -20), &variable));
    // The bit reads the opposite way to its usual name: clear means fixed pitch.
    EXPECT_EQ(fixed.pitch_and_family & text::kTmpfVariablePitch, 0);
    EXPECT_NE(variable.pitch_and_family & text::kTmpfVariablePitch, 0);
    EXPECT_EQ(fixed.ascent + fixed.descent, fixed.height);
    // Half the 20-pixel em, the width of a half-width cell.
    EXPECT_EQ(fixed.ave_char_width, 10);
}

// A plain TEST, because the fixture would start the layer again before the body runs.
TEST(TextLayerTest, FontsNeedTheLayerStarted) {
    text::Shutdown();
    if (text::IsStarted()) GTEST_SKIP() << "fonts from other tests still hold the layer";
    // Starts as kOk so that the error checked below must have been written by FromLogFont.
    text::Status status = text::Status::kOk;
    EXPECT_EQ(text::Font::FromLogFont(Describe("Arial", -12), &status), nullptr);
    EXPECT_EQ(status, text::Status::kGdiplusNotInitialized);
}

// The configuration read ahead on its own thread: the start-up that follows
// at once waits for it and maps the faces as a start-up without it does.
TEST(TextLayerTest, AStartupRightAfterTheReadAheadMapsTheFaces) {
    text::Shutdown();
    // Read after the Shutdown call, so it is true only when the layer kept running through it; the
    // end of the test uses it to decide whether to stop the layer.
    const bool was_started = text::IsStarted();
    text::ReadFontConfigurationAhead();
    ASSERT_EQ(text::Startup(), text::Status::kOk);
    {
        // The block ends the font's life before the closing Shutdown, so this test's own font is
        // not still held at that point.
        text::Status status = text::Status::kGenericError;
        const auto font = text::Font::FromLogFont(Describe("ＭＳ 明朝", -20), &status);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->family(), "IPAMincho");
        EXPECT_TRUE(text::IsFontFamilyInstalled("IPAGothic"));
    }
    // The layer as the test found it.
    if (!was_started) text::Shutdown();
}

}  // namespace
