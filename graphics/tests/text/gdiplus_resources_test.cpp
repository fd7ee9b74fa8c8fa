/*
 * Checks the GDI+ start and stop and the objects kept between calls: fonts, the scratch bitmap and
 * outline metrics. The tests compare returned pointers to tell a cached object from a new one.
 * Each test runs between InitGdiplus and ShutdownGdiplus, as no font can be had outside them.
 */
#include "graphics/text/gdiplus_resources.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

text::LogFontA Gothic(int height) {
    text::LogFontA font;
    font.height = height;
    font.weight = 400;
    font.char_set = 128;
    font.quality = 4;
    std::strcpy(font.face_name, "ＭＳ ゴシック");
    return font;
}

class GdiplusResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitGdiplus()); }
    void TearDown() override { ShutdownGdiplus(); }
};

TEST_F(GdiplusResources, SecondStartReportsThatItRuns) {
    // Starts are not counted: after two of them a single ShutdownGdiplus ends GDI+.
    EXPECT_TRUE(InitGdiplus());
    EXPECT_TRUE(GdiplusRunning());
    ShutdownGdiplus();
    EXPECT_FALSE(GdiplusRunning());
    EXPECT_EQ(GetGdiplusFont(Gothic(16)), nullptr);
}

TEST_F(GdiplusResources, StatusTexts) {
    EXPECT_STREQ(GdiplusStatusText(text::Status::kOk), "Ok");
    EXPECT_STREQ(GdiplusStatusText(text::Status::kFontFamilyNotFound), "Font Family Not Found");
    EXPECT_STREQ(GdiplusStatusText(text::Status::kProfileNotFound), "Profile Not Found");
    // A value without a text of its own gets the general answer.
    EXPECT_STREQ(GdiplusStatusText(static_cast<text::Status>(22)), "Unknown Status");
}

TEST_F(GdiplusResources, FontCacheSharesAndDropsTheLeastRecentlyUsed) {
    const auto first = GetGdiplusFont(Gothic(10));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetGdiplusFont(Gothic(10)), first);
    EXPECT_FLOAT_EQ(first->size(), 10.0f);  // the height is the character height
    // Held weakly, so that the test can see the cache drop the font without keeping it alive
    // itself.
    const std::weak_ptr<text::Font> eleven = GetGdiplusFont(Gothic(11));
    // Heights 12 to 41 are 30 fonts, which with 10 and 11 makes 32.
    for (int height = 12; height < 12 + 30; ++height) GetGdiplusFont(Gothic(height));
    GetGdiplusFont(Gothic(10));  // 32 cached; 11 is now the oldest
    GetGdiplusFont(Gothic(60));  // 33 cached
    EXPECT_EQ(GdiplusFontCacheSize(), 33u);
    EXPECT_FALSE(eleven.expired());
    // With more than 32 cached, the next request first drops 11.
    GetGdiplusFont(Gothic(61));
    EXPECT_TRUE(eleven.expired());
    // One dropped and one added leaves the count at 33.
    EXPECT_EQ(GdiplusFontCacheSize(), 33u);
    EXPECT_EQ(GetGdiplusFont(Gothic(10)), first);
}

TEST_F(GdiplusResources, ScratchBitmapGrowsWithMargins) {
    const auto small = GetScratchBitmap(10, 10);
    // Small requests are raised to 256 on each side.
    EXPECT_EQ(small->width(), 256);
    EXPECT_EQ(small->height(), 256);
    EXPECT_EQ(small->format(), text::PixelFormat::kRgb565);
    EXPECT_EQ(GetScratchBitmap(256, 256), small);
    const auto wide = GetScratchBitmap(300, 10);
    // A larger side gets 32 pixels of margin and is rounded up to a multiple of 4: 300 gives 332,
    // and 301 gives 333, then 336. The height is worked out separately and stays at 256.
    EXPECT_EQ(wide->width(), 332);
    EXPECT_EQ(wide->height(), 256);
    EXPECT_EQ(GetScratchBitmap(301, 300)->width(), 336);
}

TEST_F(GdiplusResources, OutlineMetricsCacheAlternatesBetweenTwoEntries) {
    const auto a = GetOutlineMetrics(Gothic(16));
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->text_metrics.height, 0);
    const auto b = GetOutlineMetrics(Gothic(24));
    // Both entries are still held, so asking in turn for two fonts does not load either again.
    EXPECT_EQ(GetOutlineMetrics(Gothic(16)), a);
    EXPECT_EQ(GetOutlineMetrics(Gothic(24)), b);
    GetOutlineMetrics(Gothic(32));  // replaces the older entry, a
    EXPECT_NE(GetOutlineMetrics(Gothic(16)), a);
}

}  // namespace
