// Title items: the cells a record visits, page and flag filters, hit and
// source rectangles, animation entries and building items from files.
#include "scenario/title/title_item.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/frame_hooks.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "graphics/tests/graphics_fixture.h"
#include "platform/gpu/device.h"
#include "scenario/tests/title_files.h"
#include "scenario/title/title_flags.h"
#include "scenario/title/title_screen.h"
#include "vlib/path_table.h"

namespace {

using title_testing::AnimEntry;
using title_testing::ItemRecord;
using title_testing::Join;

// Follows title items from their file records to what is drawn and picked. TitleRecordCells lays a
// record out as cells, MakeTitleItem turns one cell into an item with its rectangles, and
// AddTitleItem builds the items of a whole file and joins animation entries to them by id.
// AdvanceTitleAnims moves the entries' time on, and EvaluateTitleAnims then reads the pose from
// them. Flags, screen scale and the title screen are global, so the tests that change them reset
// them at their end.
TitleItemRecord Grid(std::int32_t columns, std::int32_t rows, std::int32_t limit,
                     std::int32_t layout) {
    TitleItemRecord record;
    record.columns = columns;
    record.rows = rows;
    record.cell_limit = limit;
    record.layout = layout;
    record.left_result = 10;
    record.right_result = 20;
    return record;
}

TEST(TitleItemCellsTest, RowsFirstVisitsCellsUpToTheLimit) {
    const std::vector<title_cell_t> cells = TitleRecordCells(Grid(3, 2, 4, 1), -1);
    ASSERT_EQ(cells.size(), 4u);
    // Layout 1 fills a row before it goes down; the limit of 4 stops it after the first cell of
    // the second row.
    const std::pair<int, int> at[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(std::make_pair(cells[i].column, cells[i].row), at[i]) << i;
        // Each visited cell takes the next result, counted from the record's 10 and 20.
        EXPECT_EQ(cells[i].left_result, 10 + static_cast<int>(i));
        EXPECT_EQ(cells[i].right_result, 20 + static_cast<int>(i));
    }
    const std::vector<title_cell_t> columns = TitleRecordCells(Grid(3, 2, 6, 2), -1);
    // Layout 2 goes down a column first, so the second cell is in row 1.
    EXPECT_EQ(std::make_pair(columns[1].column, columns[1].row), std::make_pair(0, 1));
    // No rows: nothing is visited, however many columns the file claims.
    EXPECT_TRUE(TitleRecordCells(Grid(INT32_MAX, 0, INT32_MAX, 2), -1).empty());
    EXPECT_EQ(TitleRecordCells(Grid(INT32_MAX, 1, INT32_MAX, 2), -1).size(), 1024u)
        << "a damaged record visits a bounded number of cells";
    // Layout 3 steps column and row together.
    const std::vector<title_cell_t> diagonal = TitleRecordCells(Grid(2, 2, 4, 3), -1);
    EXPECT_EQ(std::make_pair(diagonal[1].column, diagonal[1].row), std::make_pair(1, 1));
}

TEST(TitleItemCellsTest, ResultsCountCellsHiddenByTheirFlag) {
    reset_title_flags_for_testing();
    title_flags().items = {"a", "b", "c"};
    title_flags().bytes = {1, 0, 1};
    TitleItemRecord record = Grid(3, 1, 3, 2);
    // Counting from 0 makes each result equal to its cell's number.
    record.left_result = 0;
    record.condition = 2;  // shown while seen
    // On page 1 the three cells take flags 0 to 2, and the clear flag of "b" hides the middle one.
    const std::vector<title_cell_t> cells = TitleRecordCells(record, 1);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(cells[0].shown);
    EXPECT_FALSE(cells[1].shown);
    EXPECT_TRUE(cells[2].shown);
    // The hidden cell still uses up result 1, so a cell's result does not depend on which others
    // are shown.
    EXPECT_EQ(cells[2].left_result, 2);
    EXPECT_EQ(cells[2].flag_index, 2);
    // Page 0 hides every conditional cell.
    for (const title_cell_t& cell : TitleRecordCells(record, 0)) EXPECT_FALSE(cell.shown);
    reset_title_flags_for_testing();
}

TEST(TitleItemCellsTest, PageFilters) {
    // Filter 0 passes every page, a positive filter only its own page, and a negative one every
    // page but that. Page -1, no page, therefore fails filter 2 and passes -2.
    const struct {
        std::int32_t filter, page;
        bool passes;
    } cases[] = {
        {0, -1, true}, {0, 2, true},  {2, 2, true},   {2, 1, false},  {2, -1, false},
        {-2, 1, true}, {-2, 3, true}, {-2, 2, false}, {-2, -1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitlePageFilterPasses(c.filter, c.page), c.passes) << c.filter << " " << c.page;
}

TEST(TitleItemCellsTest, HitRectanglesFollowTheLetterbox) {
    app::screen_scale() = 1.5;
    app::content_rect() = {10, 20, 10 + 1920, 20 + 1080};
    TitleItemRecord record = Grid(2, 1, 2, 2);
    record.cell_width = 100;
    record.cell_height = 50;
    record.step_x = 120;
    record.base_x = 5;
    record.base_y = 7;
    record.source[0] = {30, 0};
    const std::vector<title_cell_t> cells = TitleRecordCells(record, -1);
    const std::unique_ptr<TitleItem> item = MakeTitleItem(record, cells[1]);
    // Cell 1 starts at 5 + 120 = 125, times 1.5 = 187.5, cut to 187; the top is 7 x 1.5 = 10.5,
    // cut to 10. The 100 x 50 cell becomes 150 x 75, and the content rectangle adds 10 and 20.
    EXPECT_EQ(item->hit, (win::Rect{10 + 187, 20 + 10, 10 + 187 + 150, 20 + 10 + 75}));
    // The source stays in unscaled picture pixels and steps by the cell width, not by `step_x`: 30
    // + 100 = 130.
    EXPECT_EQ(item->source[0], (win::Rect{130, 0, 230, 50}));
    // Puts back the scale and the rectangle, which later tests would otherwise inherit.
    app::reset_frame_hooks_for_testing();
}

TEST(TitleItemAnimTest, EntriesShapeThePose) {
    auto entries = [](std::vector<title_testing::record_bytes_t> records) {
        return ReadTitleAnimEntries(Join(records));
    };
    // A 2 s entry reaches at most half way: the time is capped at 1 s.
    std::vector<TitleAnimEntry> move = entries({AnimEntry(1, TitleAnimEntry::kMove, 1, 2, 100, 0)});
    AdvanceTitleAnims(move, 1.5);
    // Curve 1 is linear, so 1 s of 2 s gives half of 100.
    EXPECT_FLOAT_EQ(EvaluateTitleAnims(move, false).move_x, 50);
    // The time now adds up to 2.5 s, more than the 2 s duration. A duration of 0 marks the entry
    // as off, and it no longer moves the item.
    AdvanceTitleAnims(move, 1.0);
    EXPECT_EQ(move[0].duration, 0) << "switched off once its time is up";
    EXPECT_FLOAT_EQ(EvaluateTitleAnims(move, false).move_x, 0);

    // Reversed: a move runs back from its end, a rotation turns the other way.
    std::vector<TitleAnimEntry> back =
        entries({AnimEntry(1, TitleAnimEntry::kMove, 1, 1, 100, 0, true),
                 AnimEntry(1, TitleAnimEntry::kRotate, 1, 1, 1, 0, true)});
    // A quarter of the way in, the reversed progress is 0.75: 75 of the 100 pixels, and three
    // quarters of the one full turn.
    AdvanceTitleAnims(back, 0.25);
    const title_pose_t pose = EvaluateTitleAnims(back, false);
    EXPECT_FLOAT_EQ(pose.move_x, 75);
    EXPECT_FLOAT_EQ(pose.rotation, 6.2831855f * 0.75f);
    EXPECT_LT(pose.rotation, 6.2831855f);

    // Of a run of entries of one kind only the first applies; a later run
    // of that kind replaces it.
    std::vector<TitleAnimEntry> runs = entries({AnimEntry(1, TitleAnimEntry::kScale, 0, 1, 2, 2),
                                                AnimEntry(1, TitleAnimEntry::kScale, 0, 1, 3, 3),
                                                AnimEntry(1, TitleAnimEntry::kMove, 0, 1, 5, 0),
                                                AnimEntry(1, TitleAnimEntry::kScale, 0, 1, 4, 4)});
    // Curve 0 is 1 at any progress, so the values apply in full at once. The move parts the scales
    // into two runs: 2 wins over 3 in the first, then 4 replaces it and is not multiplied with it.
    AdvanceTitleAnims(runs, 0.1);
    EXPECT_FLOAT_EQ(EvaluateTitleAnims(runs, false).scale_x, 4);
    EXPECT_FLOAT_EQ(EvaluateTitleAnims(runs, true).scale_x, 1) << "not for the pressed picture";
}

class TitleItemFilesTest : public graphics_testing::GraphicsTest {
protected:
    // A member because gtest's ASSERT macros need a function returning void, so the lambda that
    // reads the colour cannot return it.
    std::uint32_t colour_ = 0;
    void SetUp() override {
        GraphicsTest::SetUp();
        CPathTable::Init(L"");
        InitTitle();
        // This picture is smaller than the 100 x 50 cells of ItemRecord, which lets a test put a
        // source position beyond it.
        AddFile("bmp\\title\\logo.png", Png(std::vector<std::uint32_t>(8 * 4, 0xFF0000FFu), 8, 4));
    }
    void TearDown() override {
        reset_title_screen_for_testing();
        GraphicsTest::TearDown();
    }
};

TEST_F(TitleItemFilesTest, AMissingPictureFailsAndKeepsTheEarlierItems) {
    AddFile("data\\items.dat", Join({ItemRecord(1, "logo", "", 0, 0, 1, "go"),
                                     ItemRecord(2, "nothing", "", 0, 100, 2, "")}));
    // The first record's item is already in the list when the second fails, and the failure does
    // not take it out again.
    EXPECT_FALSE(AddTitleItem("items", -1, ""));
    EXPECT_TRUE(Logged("Title: AddItem error."));
    ASSERT_EQ(title_screen()->items.size(), 1u);
    EXPECT_EQ(title_screen()->items[0]->label, "go");
}

TEST_F(TitleItemFilesTest, NamesTakeTheNumberAndAnimationsJoinById) {
    title_testing::record_bytes_t item = ItemRecord(7, "logo", "", 0, 0, 1, "go");
    item.I32(148, 10).I32(152, 6);  // past the 8 x 4 picture: wraps into it
    AddFile("data\\items03.dat", item.bytes());
    AddFile("data\\anim03.dat", Join({AnimEntry(7, TitleAnimEntry::kMove, 1, 1, 5, 5),
                                      AnimEntry(8, TitleAnimEntry::kMove, 1, 1, 5, 5)}));
    // The number is formatted into both names: "items%02d" with 3 gives items03.
    ASSERT_TRUE(AddTitleItem("items%02d", 3, "anim%02d"));
    ASSERT_EQ(title_screen()->items.size(), 1u);
    const TitleItem& made = *title_screen()->items[0];
    // Only the entry with the item's id, 7, joins it; the one for 8 is left out.
    EXPECT_EQ(made.anims.size(), 1u);
    // 10 modulo 8 and 6 modulo 4 are both 2; only the start wraps, and the size stays 100 x 50.
    EXPECT_EQ(made.source[0], (win::Rect{2, 2, 102, 52}));
    // A name with a conversion other than one integer is refused.
    EXPECT_FALSE(AddTitleItem("items%s", 3, ""));
}

TEST_F(TitleItemFilesTest, AnItemWithoutPicturesDrawsNothingButCanBePicked) {
    AddFile("data\\items.dat", ItemRecord(1, "", "", 0, 0, 5, "go").bytes());
    ASSERT_TRUE(AddTitleItem("items", -1, ""));
    // The count is compared before and after, so draws recorded earlier do not matter.
    const std::size_t calls = backend_->draws().size();
    DrawTitleItem(*title_screen()->items[0], 0, 0, 0);
    EXPECT_EQ(backend_->draws().size(), calls);
    EndAddTitleItem();
    // The last point inside the 100 x 50 cell. The answer 0 is the item's index, and -1 means no
    // item.
    EXPECT_EQ(TitleHitTest({99, 49}), 0);
    EXPECT_EQ(TitleHitTest({100, 49}), -1) << "the right edge lies outside";
    EXPECT_EQ(title_screen()->cursor.items.size(), 1u);
}

TEST_F(TitleItemFilesTest, TheShadowColourIsTakenAtTheFirstShadowedDraw) {
    // The first shadow colour is kept outside the item, so one left by an earlier test would be
    // used here.
    reset_title_items_for_testing();
    title_testing::record_bytes_t record = ItemRecord(1, "logo", "", 0, 0, -1, "");
    record.I32(104, TitleItem::kShadow);
    AddFile("data\\items.dat", record.bytes());
    // A tint to half red, green and blue, fully reached.
    title_testing::record_bytes_t tint = AnimEntry(1, TitleAnimEntry::kTint, 0, 1, 0.5f, 0.5f);
    tint.F32(40, 0.5f);
    AddFile("data\\tint.dat", tint.bytes());
    ASSERT_TRUE(AddTitleItem("items", -1, "tint"));
    TitleItem& item = *title_screen()->items[0];
    auto shadow_colour = [&] {
        ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
        // Cleared just before drawing, so that record 0 is the shadow, which is drawn ahead of the
        // picture.
        backend_->ClearRecords();
        DrawTitleItem(item, 0, 0, 0);
        d3d_app->device->EndScene();
        ASSERT_GE(backend_->draws().size(), 3u);
        std::memcpy(&colour_, backend_->draws()[0].vertices.data() + 16, sizeof colour_);
    };
    shadow_colour();
    const std::uint32_t first = colour_;
    // 0.5 x 0.625 x 255 = 79.7, rounded to 80 or 0x50.
    EXPECT_EQ(first & 0xFF, 0x50u) << "0.5 x 0.625 of the tint";
    // Without the tint a newly taken shadow colour would be lighter, so an equal one shows that
    // the first was kept.
    item.anims.clear();
    shadow_colour();
    EXPECT_EQ(colour_, first) << "later draws keep the first shadow colour";
    // Drops the tinted shadow colour, which later tests would otherwise draw with.
    reset_title_items_for_testing();
}

}  // namespace
