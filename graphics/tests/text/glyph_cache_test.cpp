/*
 * Checks the bookkeeping of the glyph cache, which maps character codes to cells of a square
 * texture, without any texture. A caller asks Choose for a cell and then records the code with
 * Store; pins protect cells that a draw still needs.
 */
#include "graphics/text/glyph_cache.h"

#include <gtest/gtest.h>

namespace {

TEST(GlyphCache, CellsLieRowByRow) {
    const GlyphCellTable table(64, 20, 30);
    ASSERT_EQ(table.size(), 6u);  // 3 columns x 2 rows
    // Index 4 is row 1, column 1, so the cell starts at 20, 30.
    EXPECT_EQ(table.cell(4).rect, (ScreenRect{20, 30, 40, 60}));
}

TEST(GlyphCache, FullCacheReplacesTheCellRenderedLongestAgo) {
    GlyphCellTable table(64, 32, 32);  // four cells
    for (std::uint32_t code = 1; code <= 4; ++code) {
        const int cell = table.Choose();
        EXPECT_EQ(cell, static_cast<int>(code) - 1);
        table.Store(cell, code, 10);
    }
    EXPECT_EQ(table.Find(3), 2);
    EXPECT_EQ(table.Find(5), -1);
    int cell = table.Choose();
    EXPECT_EQ(cell, 0);  // code 1 was rendered first
    table.Store(cell, 5, 10);
    EXPECT_EQ(table.Find(1), -1);
    cell = table.Choose();
    // Cell 0 was just refilled and is now the youngest, so code 2 goes next.
    EXPECT_EQ(cell, 1);
}

TEST(GlyphCache, PinnedCellsAreNeverChosenUntilUnpinned) {
    GlyphCellTable table(64, 32, 32);  // four cells
    for (std::uint32_t code = 1; code <= 4; ++code) {
        const int cell = table.Choose();
        table.Store(cell, code, 10);
        table.Pin(cell);
    }
    EXPECT_TRUE(table.AllPinned());
    EXPECT_EQ(table.Choose(), -1);
    EXPECT_EQ(table.Find(1), 0);  // pinned cells are still found
    table.UnpinAll();
    EXPECT_FALSE(table.AllPinned());
    table.Pin(0);
    EXPECT_EQ(table.Choose(), 1);  // the oldest cell that is not pinned
    // A table without cells does not count as fully pinned.
    EXPECT_FALSE(GlyphCellTable().AllPinned());
}

}  // namespace
