// The grid menu: layout and automatic sizes, cursor rules, the input table
// of registry events, hit tests and drawing of visible cells only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "graphics/device/d3d_application.h"
#include "graphics/text/d3d_font.h"
#include "menu_fixture.h"
#include "platform/gpu/recording_backend.h"
#include "ui/grid_menu.h"

namespace {

using menu2::CMenu2;
using menu2::CMenu2Item;
using menu2::GridT;
using menu2::kAuto;

// What one call of a menu's selection callback reported, kept so that a test can check it after
// the event. The callback gets the cell as a pointer that may be null, so has_cell records whether
// there was one and cell keeps a copy; without a cell, cell is just a default GridT and means
// nothing.
struct selection_t {
    bool decide = false;
    bool has_cell = false;
    GridT cell;
    bool pointer = false;
};

// The tests build a menu with Make, feed it events with Send and compare its cursor, scroll
// position and the selections list. Events go straight to the menu's Input, so a menu need not
// have the focus to be tested; only the tests of the cursor quad and of balloons use the widget
// registry.
class GridMenuTest : public menu_testing::MenuFontTest {
protected:
    // A menu at (100, 100) of width x height with `rows` rows of text in
    // every one of `columns` columns; rows listed in `blocked` are not
    // selectable.
    std::shared_ptr<CMenu2> Make(float width, float height, int rows, int columns = 1,
                                 std::vector<int> blocked = {}) {
        auto menu = std::make_shared<CMenu2>(
            100.0f, 100.0f, width, height,
            [this](CMenu2&, bool decide, const GridT* cell, bool pointer) {
                selections.push_back({decide, cell != nullptr, cell ? *cell : GridT{}, pointer});
            });
        // The columns must exist before the loop below selects them one by one, because AddItem
        // adds to the current column.
        menu->SetColumnCount(columns);
        for (int column = 0; column < columns; ++column) {
            menu->SetCurrentColumn(column);
            for (int row = 0; row < rows; ++row) {
                // A blocked row is blocked in every column.
                const bool off = std::find(blocked.begin(), blocked.end(), row) != blocked.end();
                menu->AddItem(CMenu2Item(off ? CMenu2Item::kNotSelectable : 0,
                                         "Row " + std::to_string(row), {}));
            }
        }
        // Back to the first column, so that later items and moves start there.
        menu->SetCurrentColumn(0);
        // Lays the menu out at once, so positions and sizes can be read, and hit tests made,
        // without a draw.
        menu->Validate();
        return menu;
    }

    // Returns the bits with which the menu answers the event; the tests compare them to see
    // whether it was consumed.
    static std::uint32_t Send(CMenu2& menu, std::int32_t code, std::uint32_t flags, int x = 0,
                              int y = 0, std::uint32_t seen = 0) {
        return menu.Input({code, flags, x, y}, seen);
    }

    std::vector<selection_t> selections;
};

TEST_F(GridMenuTest, AutomaticSizesAreMeasuredAndTheMenuCentred) {
    auto menu = std::make_shared<CMenu2>(kAuto, kAuto, kAuto, kAuto, nullptr);
    menu->AddItem(CMenu2Item(0, "A longer row", {}));
    menu->AddItem(CMenu2Item(0, "B", {}));
    // The rows are already in, since the automatic width comes from the widest of them.
    menu->ResolveAutoSizes();
    menu->Validate();
    D3DFont* font = menu->Font();
    ASSERT_NE(font, nullptr);
    const std::string text = "A longer row";
    const float measured =
        font->Measure(text.data(), text.data() + text.size(), 0x10000u, nullptr, nullptr).width;
    // Adding 0.9 before cutting off rounds up unless the fraction is below a tenth: 80.2 gives 81,
    // while 80.05 gives 80.
    EXPECT_EQ(menu->width(), std::trunc(measured + 0.9f));
    const float rows = static_cast<float>(menu->RowHeight()) * 2;
    EXPECT_EQ(menu->height(), std::trunc(rows + 0.9f));
    // A row is 1.2 times the font's height, rounded: a height of 20 gives 24. The sign is dropped
    // because a logical font's height may be negative.
    EXPECT_EQ(menu->RowHeight(),
              static_cast<std::uint32_t>(
                  std::fabs(font->shared->description.log_font.height) * 1.2f + 0.5f));
    // Half of what the menu leaves free, rounded to a whole pixel: on a screen 1280 wide a width
    // of 101 gives 589.5 + 0.5 = 590.
    EXPECT_EQ(menu->x(),
              static_cast<int>((settings_values().ScreenWidth - menu->width()) * 0.5f + 0.5f));
    EXPECT_EQ(menu->y(),
              static_cast<int>((settings_values().ScreenHeight - menu->height()) * 0.5f + 0.5f));
    EXPECT_EQ(menu->cell_height(), menu->RowHeight());
}

TEST_F(GridMenuTest, LayoutGivesHeadersPagesContentAndViewSizes) {
    auto menu = Make(300, 120, 10, 3);
    EXPECT_EQ(menu->cell_width(), 100);
    EXPECT_EQ(menu->column_header_height(), 0);
    EXPECT_EQ(menu->content_height(), 10 * menu->cell_height());
    EXPECT_EQ(menu->view_height(), 120);
    // A page counts whole cells only: three columns of 100 in a width of 300, and 120 / 24 = 5
    // rows.
    const GridT page = menu->PageSize();
    EXPECT_EQ(page.column, 3);
    EXPECT_EQ(page.row, static_cast<int>(120 / menu->cell_height()));

    // A header column and a header row take a cell's width and a row's height.
    menu->SetCurrentColumn(-1);
    menu->AddItem(CMenu2Item(0, "Head", {}));
    menu->SetCurrentColumn(0);
    // Text in one column's header is enough to bring in the header row for all columns.
    menu->ColumnHeader(1).text = "Top";
    // The header column takes an equal share: 400 / 4 leaves every column at 100, and the view
    // shows the remaining 300.
    menu->SetSize(400, 120);
    menu->Validate();
    EXPECT_EQ(menu->row_header_width(), 100);
    EXPECT_EQ(menu->cell_width(), 100);
    EXPECT_EQ(menu->column_header_height(), menu->cell_height());
    EXPECT_EQ(menu->view_width(), 300);
    EXPECT_EQ(menu->view_height(), 120 - menu->cell_height());

    // The current column must survive a new column count.
    menu->SetCurrentColumn(2);
    EXPECT_FALSE(menu->SetColumnCount(2));
    EXPECT_EQ(menu->ColumnCount(), 3);
    menu->SetCurrentColumn(0);
    EXPECT_TRUE(menu->SetColumnCount(0));
    EXPECT_EQ(menu->ColumnCount(), 1);
}

TEST_F(GridMenuTest, BeforeDrawSeesResolvedSizesAndAChangeIsResolvedInTheSameDraw) {
    // Only the y position and the width are fixed; x and the height have to be worked out before
    // the hook runs.
    auto menu = std::make_shared<CMenu2>(kAuto, 50.0f, 200.0f, kAuto, nullptr);
    menu->AddItem(CMenu2Item(0, "Row", {}));
    std::vector<float> seen_heights;
    menu->before_draw = [&](const CMenu2& self, bool) {
        seen_heights.push_back(self.height());
        // The hook gets a const menu, so the cast is what lets it change the size in the middle of
        // the draw. The new width must reach the cells of this same draw, and the menu must be
        // centred again for it.
        const_cast<CMenu2&>(self).SetSize(300, kAuto);
        return true;
    };
    std::vector<float> drawn_widths;
    menu->item_draw = [&](const CMenu2& self, const CMenu2Item::SDrawParam&) {
        drawn_widths.push_back(self.cell_width());
    };
    menu->Draw(false);
    // The hook runs once for the draw, even though it changes the size.
    ASSERT_EQ(seen_heights.size(), 1u);
    EXPECT_GT(seen_heights[0], 0);
    ASSERT_EQ(drawn_widths.size(), 1u);
    EXPECT_EQ(drawn_widths[0], 300);
    EXPECT_EQ(menu->x(), static_cast<int>((settings_values().ScreenWidth - 300) * 0.5f + 0.5f));
}

// A GridT is written column first, then row. Aimed at blocked row 1 the cursor goes on downwards
// to row 2, not back to row 0.
TEST_F(GridMenuTest, SetCursorSkipsUnselectableRowsTurningOnceAtAnEdge) {
    auto menu = Make(200, 400, 5, 1, {1, 4});
    EXPECT_TRUE(menu->SetCursor({0, 1}, false));
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 2}));
    // Row 4 is blocked and the last: the walk turns back to row 3.
    EXPECT_TRUE(menu->SetCursor({0, 4}, false));
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 3}));
    EXPECT_EQ(menu->previous_cursor(), (GridT{0, 2}));
    // Out of range clamps.
    EXPECT_TRUE(menu->SetCursor({5, -3}, false));
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 0}));
}

TEST_F(GridMenuTest, UnselectableRowsKeepTheCursorAndStuckScrollShowsTheEnds) {
    // The view is two rows high and no row can be chosen, so both calls answer false and the
    // cursor stays where it was.
    auto none = Make(200, 48, 6, 1, {0, 1, 2, 3, 4, 5});
    EXPECT_FALSE(none->SetCursor({0, 3}, false));
    EXPECT_FALSE(none->MoveDown(1, false, false, /*stuck_scroll=*/true));
    EXPECT_EQ(none->GetCursor(), (GridT{0, 0}));

    // Only row 2 is selectable: the cursor lands there and stays there.
    auto menu = Make(200, 72, 6, 1, {0, 1, 3, 4, 5});
    // Nothing has set the cursor yet: building the menu already put it on the only row that can be
    // chosen.
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 2}));
    EXPECT_FALSE(menu->SetCursor({0, 4}, false));
    // Six rows are 144 high and the view 72, so the bottom lies at 72. Scrolling stops at 48,
    // where row 2 is the topmost visible row; going further would hide the cursor. At 0 row 2 is
    // the lowest visible row.
    EXPECT_FALSE(menu->MoveDown(1, false, false, /*stuck_scroll=*/true));
    EXPECT_EQ(menu->applied_y(), 48);  // towards the bottom, the cursor kept in view
    EXPECT_FALSE(menu->MoveUp(1, false, false, /*stuck_scroll=*/true));
    EXPECT_EQ(menu->applied_y(), 0);
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 2}));

    // One row that cannot be chosen: the walk meets an edge at once, turns,
    // meets the other edge and ends; the cursor never reaches the header row.
    auto single = Make(200, 48, 1, 1, {0});
    EXPECT_FALSE(single->SetCursor({0, 0}, false));
    EXPECT_EQ(single->GetCursor(), (GridT{0, 0}));
    EXPECT_FALSE(single->MoveDown(1, false, false, /*stuck_scroll=*/true));
    EXPECT_EQ(single->GetCursor(), (GridT{0, 0}));
}

TEST_F(GridMenuTest, WrappingMovesScrollToTheOtherEnd) {
    // Ten rows of 24 in a view of 48 put the far end at 240 - 48 = 192. The scroll must follow the
    // cursor round the edge in both directions.
    auto menu = Make(200, 48, 10);
    EXPECT_TRUE(menu->WrapUp(1, false));
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 9}));
    EXPECT_EQ(menu->applied_y(), menu->content_height() - menu->view_height());
    EXPECT_TRUE(menu->WrapDown(1, false));
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 0}));
    EXPECT_EQ(menu->applied_y(), 0);
}

// One event for the menu. For a key or button, flags say pressed or repeated, and 0 is the
// release; a pointer move also has 0. Only clicks and pointer moves use the position.
struct InputStep {
    std::int32_t code;
    std::uint32_t flags;
    int x = 0, y = 0;
    double wait = 0;  // seconds on the clock before the event
};

// The steps go to one new menu in order. The cursor and the selections are checked after the last
// of them, and last_result is the answer to that last event alone.
struct InputCase {
    const char* name;
    int rows, columns;
    bool wrap_rows;
    std::vector<InputStep> steps;
    GridT cursor;
    std::vector<int> selections;  // 1 decide with a cell, 2 decide without, -1/-2 cancel
    std::uint32_t last_result;
};

constexpr std::uint32_t kPress = menu2::kEventPressed;
constexpr std::uint32_t kRepeat = menu2::kEventRepeated;
// The menu lies at (100, 100), 200 wide; row r's middle is at y = 112 + 24 r.
constexpr int kCellX = 150;
// The menu's top at 100 plus half a row of 24, then 24 for each row: row 2 gives 160. This holds
// only without a header row and with the menu scrolled to the top.
int RowY(int row) {
    return 112 + 24 * row;
}

// The menu shows four rows, so a page down goes from row 0 to row 4. In the wrap cases two presses
// reach row 2, the last; a third press wraps, a repeat does not. The wheel cases differ only in
// the final wait: 0.1 s still belongs to the same turn of the wheel and stops at the top, 0.5 s
// starts a new one and wraps. A press and its release together must give one cancel or one decide.
const InputCase kInputCases[] = {
    {"one column turns right into a page down",
     20,
     1,
     false,
     {{menu2::kInputRight, kPress}},
     {0, 4},
     {},
     0x3},
    {"two columns keep right a column move",
     20,
     2,
     false,
     {{menu2::kInputRight, kPress}},
     {1, 0},
     {},
     0x3},
    {"a repeat stops at the last row",
     3,
     1,
     true,
     {{menu2::kInputDown, kPress}, {menu2::kInputDown, kPress}, {menu2::kInputDown, kRepeat}},
     {0, 2},
     {},
     0x3},
    {"a fresh press wraps to the top",
     3,
     1,
     true,
     {{menu2::kInputDown, kPress}, {menu2::kInputDown, kPress}, {menu2::kInputDown, kPress}},
     {0, 0},
     {},
     0x3},
    {"continued wheel-up at the top does not wrap",
     3,
     1,
     true,
     {{menu2::kInputWheelDown, kPress, 0, 0, 1.0},
      {menu2::kInputWheelUp, kPress},
      {menu2::kInputWheelUp, kPress, 0, 0, 0.1}},
     {0, 0},
     {},
     0x3},
    {"wheel-up after a pause wraps",
     3,
     1,
     true,
     {{menu2::kInputWheelDown, kPress, 0, 0, 1.0},
      {menu2::kInputWheelUp, kPress},
      {menu2::kInputWheelUp, kPress, 0, 0, 0.5}},
     {0, 2},
     {},
     0x3},
    {"a right click cancels anywhere",
     3,
     1,
     false,
     {{menu2::kInputSecondaryClick, kPress, 900, 600}, {menu2::kInputSecondaryClick, 0, 900, 600}},
     {0, 0},
     {-2},
     0x3},
    {"a left click decides on a cell",
     3,
     1,
     false,
     {{menu2::kInputPointer, 0, kCellX, RowY(1)},
      {menu2::kInputPrimaryClick, kPress, kCellX, RowY(1)},
      {menu2::kInputPrimaryClick, 0, kCellX, RowY(1)}},
     {0, 1},
     {1},
     0x3},
    {"a left click outside does nothing",
     3,
     1,
     false,
     {{menu2::kInputPrimaryClick, kPress, 900, 600}, {menu2::kInputPrimaryClick, 0, 900, 600}},
     {0, 0},
     {},
     0x3},
    {"a key release is consumed", 3, 1, false, {{menu2::kInputDown, 0}}, {0, 0}, {}, 0x3},
    {"a pointer event is not consumed",
     3,
     1,
     false,
     {{menu2::kInputPointer, 0, kCellX, RowY(2)}},
     {0, 2},
     {},
     0x8},
    {"a decide key decides the cursor cell",
     3,
     1,
     false,
     {{menu2::kInputDown, kPress}, {menu2::kInputDecide, kPress}},
     {0, 1},
     {1},
     0x3},
};

// Adds nothing but the parameter; Make, Send, the clock and the selections list come from
// GridMenuTest, and each case gets a new fixture.
class GridMenuInputTest : public GridMenuTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(GridMenuInputTest, RegistryEventsMoveDecideAndCancel) {
    const InputCase& c = GetParam();
    // 96 is four rows of 24, the page on which the expected cursors of the cases rest.
    auto menu = Make(200, 96, c.rows, c.columns);
    menu->wrap_rows = c.wrap_rows;
    std::uint32_t result = 0;
    for (const InputStep& step : c.steps) {
        // Time passes before the event, so the wait is the gap to the step before it.
        clock_.Advance(step.wait);
        result = Send(*menu, step.code, step.flags, step.x, step.y);
    }
    EXPECT_EQ(menu->GetCursor(), c.cursor);
    std::vector<int> got;
    // Folds each call into one number: the sign is decide or cancel, and the size is 1 with a cell
    // and 2 without. A right click outside the cells becomes -2.
    for (const selection_t& s : selections)
        got.push_back((s.decide ? 1 : -1) * (s.has_cell ? 1 : 2));
    EXPECT_EQ(got, c.selections);
    EXPECT_EQ(result, c.last_result);
}

// GoogleTest accepts only letters, digits and underscores in these names, so every other character
// becomes an underscore. Names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Cases, GridMenuInputTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(GridMenuTest, HitTestsFindCellsAndNothingDuringAGlideOrWithoutCellSize) {
    auto menu = Make(200, 96, 3);
    EXPECT_EQ(menu->HitTest(kCellX, RowY(2), false), (CMenu2::hit_t{0, 2}));
    // The same point outside the menu gets two answers: the last argument chooses whether it
    // counts as outside or as nothing.
    EXPECT_EQ(menu->HitTest(900, 600, false), (CMenu2::hit_t{CMenu2::kHitNothing, 0}));
    EXPECT_EQ(menu->HitTest(900, 600, true), (CMenu2::hit_t{CMenu2::kHitOutside, 0}));
    // Gives the mouse pointer a place to glide to. Until the target is taken back with (-1, -1),
    // even a point on a cell must give the empty hit, or the menu would react to cells the pointer
    // only passes.
    app::SetCursorTarget(10, 10);
    EXPECT_EQ(menu->HitTest(kCellX, RowY(2), false), (CMenu2::hit_t{}));
    app::SetCursorTarget(-1, -1);
    // A cell size of zero answers no hit instead of an undefined cast.
    menu->SetFixedCellSize(0, 0);
    menu->SetSize(0, 96);
    EXPECT_EQ(menu->HitTest(100, RowY(0), false).code, CMenu2::kHitNothing);
}

TEST_F(GridMenuTest, AThumbDragScrollsWithinReachAndSnapsBackBeyondIt) {
    auto menu = Make(200, 96, 40);
    // The bar's parts have no places to hit until this has run.
    menu->PlaceDecorations();
    ASSERT_TRUE(menu->bar_shown(0));
    // Find the thumb by probing along the right edge.
    int thumb_x = -1, thumb_y = -1;
    // Searching for the thumb keeps the test free of the bar's exact measures. The assertion after
    // the loops stops the test if it is not found.
    for (int x = 290; x < 340 && thumb_x < 0; ++x)
        for (int y = 95; y < 200 && thumb_x < 0; ++y)
            if (menu->HitTest(static_cast<float>(x), static_cast<float>(y), false).code ==
                CMenu2::kHitThumb) {
                thumb_x = x;
                thumb_y = y;
            }
    ASSERT_GE(thumb_x, 0);
    // The press takes hold of the thumb; the pointer moves that follow are a drag only because of
    // it.
    Send(*menu, menu2::kInputPrimaryClick, kPress, thumb_x, thumb_y);
    const std::uint32_t dragged = Send(*menu, menu2::kInputPointer, 0, thumb_x, thumb_y + 40);
    // All three bits must be set: the 0x3 of a consumed event and the 0x8 that a pointer move
    // gives.
    EXPECT_EQ(dragged & 0xB, 0xBu);
    EXPECT_GT(menu->GetCursor().row, 0);
    EXPECT_GT(menu->applied_y(), 0);
    // 200 pixels to the side is out of the thumb's reach. The cursor and the scroll go back to
    // where they were at the press, while the event is still taken, since the drag is not over.
    const std::uint32_t far = Send(*menu, menu2::kInputPointer, 0, thumb_x + 200, thumb_y + 40);
    EXPECT_EQ(far, menu2::kResultTaken);
    EXPECT_EQ(menu->GetCursor(), (GridT{0, 0}));
    EXPECT_EQ(menu->applied_y(), 0);
    // The release ends the drag, so the menu is not destroyed in the middle of one.
    Send(*menu, menu2::kInputPrimaryClick, 0, thumb_x + 200, thumb_y + 40);
}

TEST_F(GridMenuTest, AHeldPressOnTheTrackRepeatsItsPage) {
    auto menu = Make(200, 96, 40);
    menu->PlaceDecorations();
    int tx = -1, ty = -1;
    // Runs from the bottom upwards, because the part of the track after the thumb lies below it
    // while the menu is at the top.
    for (int y = 195; y > 100 && tx < 0; --y)
        for (int x = 300; x < 340 && tx < 0; ++x)
            if (menu->HitTest(static_cast<float>(x), static_cast<float>(y), false) ==
                (CMenu2::hit_t{CMenu2::kHitTrackAfter, 0})) {
                tx = x;
                ty = y;
            }
    ASSERT_GE(tx, 0);
    Send(*menu, menu2::kInputPrimaryClick, kPress, tx, ty);
    // A page is 96 / 24 = 4 rows: the press moves from row 0 to row 4 and one repeat on to row 8.
    // The release must not count as a click on a cell, so no selection is reported.
    EXPECT_EQ(menu->GetCursor().row, 4);
    Send(*menu, menu2::kInputPrimaryClick, kRepeat, tx, ty);
    EXPECT_EQ(menu->GetCursor().row, 8);
    Send(*menu, menu2::kInputPrimaryClick, 0, tx, ty);
    EXPECT_TRUE(selections.empty());
}

TEST_F(GridMenuTest, TheBarStaysAtTheStartWhenNothingScrolls) {
    // Three rows take 72 of the 400, and the one column fits the width, so neither bar appears
    // even though bars are allowed.
    auto menu = Make(200, 400, 3);
    menu->bars_allowed = true;
    menu->PlaceDecorations();
    EXPECT_FALSE(menu->bar_shown(0));
    EXPECT_FALSE(menu->bar_shown(1));
}

TEST_F(GridMenuTest, DrawingVisitsOnlyVisibleCellsWithTheirState) {
    auto menu = Make(200, 48, 10);
    // The view holds two rows. Moving to row 5 scrolls only as far as needed, so row 5 becomes the
    // lower of them and row 4 the upper.
    menu->SetCursor({0, 5}, true);
    std::vector<int> rows;
    std::vector<int> states;
    menu->item_draw = [&](const CMenu2&, const CMenu2Item::SDrawParam& p) {
        rows.push_back(p.row);
        states.push_back(p.state);
    };
    menu->Draw(false);
    EXPECT_EQ(rows, (std::vector<int>{4, 5}));
    // The cursor's row gets the same state as its neighbour, as the menu does not have the focus.
    EXPECT_EQ(states, (std::vector<int>{2, 2}));  // an inactive menu
    rows.clear();
    // The mask pass must not call the hook for any cell.
    menu->Draw(/*mask_pass=*/true);
    EXPECT_TRUE(rows.empty());
}

TEST_F(GridMenuTest, CellsAreClippedToTheViewAndTheCursorFitsTheCellOrTheRow) {
    RestartDevice(1280, 720, gpu::kFmtD24S8);
    // The menu clips with the scissor only if the device says that it can, and the checks below
    // look at nothing but scissored draws.
    d3d_app->caps.raster_caps |= 0x01000000u;  // scissor tests
    ASSERT_EQ(d3d_app->device->BeginScene(), gpu::kOk);
    for (const bool row_cursor : {false, true}) {
        SCOPED_TRACE(row_cursor ? "row cursor" : "cell cursor");
        auto menu = Make(300, 48, 10, 3);
        menu->row_cursor = row_cursor;
        auto cursor = std::make_shared<menu2::CStandardCursorAppearance>();
        cursor->SetSteady(true);
        menu->SetCursorAppearance(cursor);
        // The cursor is looked for on an active menu, so it gets the focus first; the two
        // assertions make sure of it before anything is measured.
        menu2::CWidgets::GetInstance().Focus(menu.get());
        ASSERT_EQ(menu2::CWidgets::GetInstance().Top(), menu.get());
        ASSERT_TRUE(menu->IsActive());
        menu->SetCursor({1, 0}, true);
        // Removes earlier draws, so that the loop sees only those of this menu.
        backend_->ClearRecords();
        menu->Draw(false);
        bool clipped = false;
        // Starts inverted, so the first vertex sets both ends. If no cursor is drawn the
        // difference stays hugely negative and the width check fails.
        float cursor_left = 1e9f, cursor_right = -1e9f;
        for (const gpu::RecordedDraw& draw : backend_->draws()) {
            // Draws outside the clipped part are passed over; clipped makes sure that there was at
            // least one inside. The bottom of the clip is the menu's top plus its height, 100 +
            // 48.
            if (draw.state.render[gpu::kRsScissorTestEnable] == 0) continue;
            clipped = true;
            EXPECT_EQ(draw.state.scissor.left, 100);
            EXPECT_EQ(draw.state.scissor.bottom, 148);
            if (draw.state.fvf != (gpu::kFvfXyzRhw | gpu::kFvfDiffuse)) continue;
            // The untextured quad is the cursor.
            for (std::size_t at = 0; at + 20 <= draw.vertices.size(); at += 20) {
                float x = 0;
                std::memcpy(&x, draw.vertices.data() + at, 4);
                cursor_left = std::min(cursor_left, x);
                cursor_right = std::max(cursor_right, x);
            }
        }
        EXPECT_TRUE(clipped);
        // One cell is 300 / 3 = 100 wide. A row cursor spans all three columns, and a pixel of
        // difference is allowed either way.
        EXPECT_NEAR(cursor_right - cursor_left, row_cursor ? 299 : 100, 1.0f);
    }
    d3d_app->device->EndScene();
}

TEST_F(GridMenuTest, AWaitingHelpBalloonGoesWhenThePointerLeavesOrTheMenuCloses) {
    settings_values().BalloonTime = 1000;  // a second's delay
    menu2::CWidgets& registry = menu2::CWidgets::GetInstance();
    auto menu = Make(200, 96, 3);
    for (int row = 0; row < 3; ++row) menu->RowAt(row).balloon_text = "help";

    Send(*menu, menu2::kInputPointer, 0, kCellX, RowY(1));
    const std::uint32_t waiting = registry.pending_balloon();
    // 0 stands for no request, so another value means that the balloon is still waiting out its
    // delay.
    ASSERT_NE(waiting, 0u) << "the hovered cell asked for its balloon";
    // The pointer leaves the cells before the delay ends: no balloon later.
    Send(*menu, menu2::kInputPointer, 0, 900, 600);
    EXPECT_EQ(registry.pending_balloon(), 0u);
    // Two seconds is past the delay, so a request that had been left behind would show its balloon
    // now.
    registry.Update(2.0);
    EXPECT_EQ(registry.balloon(), nullptr);

    // The menu closes while its balloon waits.
    Send(*menu, menu2::kInputPointer, 0, kCellX, RowY(2));
    ASSERT_NE(registry.pending_balloon(), 0u);
    // Drops the only reference, which destroys the menu. Its request must go with it, or the
    // registry would later show help for a menu that no longer exists.
    menu.reset();
    EXPECT_EQ(registry.pending_balloon(), 0u);
    registry.Update(2.0);
    EXPECT_EQ(registry.balloon(), nullptr);
}

TEST_F(GridMenuTest, HooksMayDropTheOwnersLastReference) {
    auto menu = Make(200, 96, 3);
    std::weak_ptr<CMenu2> weak = menu;
    menu->on_select = [&](CMenu2& self, bool, const GridT*, bool) {
        // Takes away the test's own reference while the menu is still inside its Input call; self
        // has to stay usable after that.
        menu.reset();
        EXPECT_EQ(self.ColumnCount(), 1);
    };
    // lock() makes a temporary owner that lasts to the end of this statement and keeps the menu
    // alive through the call. After it nothing may hold the menu any more, so weak has expired.
    Send(*weak.lock(), menu2::kInputDecide, kPress);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
