// The menu widget: placement and row sizes under the draw tree's scale, item
// flags, queued input and select events delivered in the scene's input pass,
// posted events, and who draws the grid menu.
#include "ui/menu_widget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "ui/widgets.h"

namespace {

namespace menu = vessik::widget::menu;
using menu2::CMenu2Item;
using vessik::draw_state_t;
using vessik::graphic::matrix_t;

// As the x and y of a menu with alignment 0, NaN leaves it centred on the layout, whose centre the
// tests put at (640, 360) times the scale.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MenuWidgetTest : public menu_testing::MenuFontTest {
protected:
    // The scale goes into the fixture's context, not into the widget, and a scale of 1 leaves an
    // earlier transform in place. A test that goes through several scales must therefore start
    // with 1.
    std::shared_ptr<menu::menu_t> Make(float scale = 1) {
        auto made = std::make_shared<menu::menu_t>(0, 24, false, kNaN, kNaN, kNaN, -1, 0, 0);
        if (scale != 1)
            context.transform = std::make_shared<matrix_t>(matrix_t::scaling(scale, scale, 1));
        return made;
    }
    // One input pass as the scene runs it.
    bool Pass(menu::menu_t& widget, bool accept = true) {
        // A new state for each pass keeps the returned flag about that pass alone. Input runs
        // before prepare, so whatever it changed is in place when the widget is prepared.
        vessik::inputter::state_t state;
        state.accept_input = accept;
        widget.input(state);
        widget.prepare(context);
        return state.consumed;
    }

    draw_state_t context;
};

TEST_F(MenuWidgetTest, RowsAreSizedFromTheFontAndTheMenuCentredOnTheLayout) {
    // Scale 2 expects 57, not 2 * 28 = 56, so the row height has to come from the font at its
    // scaled size. Doubling the unscaled height would fail here.
    const std::pair<float, std::int32_t> cases[] = {{1, 28}, {2, 57}};
    for (const auto& [scale, row] : cases) {
        auto widget = Make(scale);
        widget->add_text_item(2, "First", {}, 0xFFFFFFFF, 0);
        widget->add_text_item(2, "Second", {}, 0xFFFFFFFF, 0);
        widget->prepare(context);
        menu2::CMenu2& grid = widget->grid();
        EXPECT_EQ(widget->row_height(), row) << scale;
        EXPECT_EQ(grid.height(), 2.0f * static_cast<float>(row)) << scale;
        EXPECT_FLOAT_EQ(grid.x(), std::round(640 * scale - grid.width() / 2)) << scale;
        // At scale 2 two rows make 114, so the top is 720 - 114 / 2 = 663. The rounding keeps the
        // corner on a whole pixel when half the size is a fraction.
        EXPECT_FLOAT_EQ(grid.y(), std::round(360 * scale - grid.height() / 2)) << scale;
    }
}

TEST_F(MenuWidgetTest, AColumnHeaderTakesOneRowAboveTheVisibleRows) {
    auto widget = Make();
    widget->add_text_item(2, "First", {}, 0xFFFFFFFF, 0);
    widget->add_text_item(2, "Second", {}, 0xFFFFFFFF, 0);
    menu2::CMenu2& grid = widget->grid();
    grid.ColumnHeader(0).text = "Title";
    widget->prepare(context);
    EXPECT_EQ(grid.column_header_height(), 28.0f);
    EXPECT_EQ(grid.height(), 3 * 28.0f) << "the header row and two rows";
    // The view leaves the header out: 84 in all less 28 for the header is 56.
    EXPECT_EQ(grid.view_height(), 2 * 28.0f);
}

TEST_F(MenuWidgetTest, ItemsGetTheirValueIndexOutlineAndBackquoteFlag) {
    auto widget = Make();
    widget->add_heading("Heading", 0xFFFFFFFF);
    // The item asks for the backquote flag although its text has no backquote. The flag must
    // follow the text and not the caller: it is cleared here and set for the next row, which does
    // contain one.
    CMenu2Item marked(menu::menu_t::kBackquote, "plain", {});
    widget->add_item(std::move(marked), {}, any::CAny::Int64(7));
    widget->add_text_item(0, "a`b", any::CAny::Int64(8), 0xFFFFFFFF, 0);
    menu2::CMenu2& grid = widget->grid();
    ASSERT_EQ(widget->row_count(), 3);
    EXPECT_EQ(grid.GetItem({0, 0})->flags, menu::menu_t::kHeadingFlags);
    EXPECT_EQ(grid.GetItem({0, 1})->flags & menu::menu_t::kBackquote, 0);
    EXPECT_NE(grid.GetItem({0, 2})->flags & menu::menu_t::kBackquote, 0);
    EXPECT_EQ(grid.GetItem({0, 2})->flags & CMenu2Item::kAlignMask, CMenu2Item::kAlignCentre);
    EXPECT_EQ(grid.GetItem({0, 2})->text, "  a`b");
    EXPECT_EQ(grid.GetItem({0, 1})->outline_colour, 0xFF000000u);
    // A heading takes a slot among the values too, holding an empty one, so value indices match
    // row numbers. Index 3 is past the last row and gives null instead.
    EXPECT_EQ(widget->value_of(0)->kind(), any::CAny::kEmpty);
    EXPECT_EQ(widget->value_of(2)->AsInt64(), 8);
    EXPECT_EQ(widget->value_of(3), nullptr);
    // The cursor skips the heading.
    widget->prepare(context);
    EXPECT_EQ(grid.GetCursor().row, 1);
}

TEST_F(MenuWidgetTest, QueuedInputRunsInTheInputPassAndDeliversTheDecision) {
    auto widget = Make();
    widget->add_heading("Heading", 0xFFFFFFFF);
    // Rows 1 to 3 carry 10, 20 and 30, so a decided value tells which row it came from.
    for (int i = 1; i <= 3; ++i)
        widget->add_text_item(2, "Row", any::CAny::Int64(i * 10), 0xFFFFFFFF, 0);
    std::vector<std::int64_t> decided;
    widget->on_decide = [&](const vessik::inputter::state_t&, CMenu2Item* item,
                            const any::CAny* value, bool) {
        EXPECT_NE(item, nullptr);
        decided.push_back(value ? value->AsInt64() : -1);
        return true;
    };
    widget->prepare(context);
    menu2::CMenu2& grid = widget->grid();
    // The grid menu only queues: nothing moves before the input pass.
    grid.Input({menu2::kInputDown, menu2::kEventPressed, 0, 0}, 0);
    EXPECT_EQ(grid.GetCursor().row, 1);
    EXPECT_TRUE(Pass(*widget));
    EXPECT_EQ(grid.GetCursor().row, 2);
    grid.Input({menu2::kInputDecide, menu2::kEventPressed, 0, 0}, 0);
    // Input that is no longer available drops the queue.
    EXPECT_FALSE(Pass(*widget, false));
    EXPECT_TRUE(decided.empty());
    // The queue was emptied, not held back: an accepting pass right afterwards finds nothing to
    // consume.
    EXPECT_FALSE(Pass(*widget));
    grid.Input({menu2::kInputDecide, menu2::kEventPressed, 0, 0}, 0);
    EXPECT_TRUE(Pass(*widget));
    EXPECT_EQ(decided, std::vector<std::int64_t>{20});
    // A posted decide first moves the cursor to row 0 (the heading is
    // skipped), then decides.
    widget->post_decide();
    // The extra passes leave room for the move and the decide to run one after the other. Exactly
    // one 10 in the result shows that they do not decide again.
    for (int i = 0; i < 3; ++i) Pass(*widget);
    EXPECT_EQ(decided, (std::vector<std::int64_t>{20, 10}));
}

TEST_F(MenuWidgetTest, TwoColumnMenusKeepTheCursorInTheLastColumnAndFitBothTexts) {
    menu::menu_t widget(0, 24, true, 400, 300, kNaN, -1, -1, -1);
    widget.add_pair_item("Potion", "x3", any::CAny::Int64(1), 0xFFFFFFFF);
    widget.add_count_item("Ether", any::CAny::Int64(2), 0xFFFFFFFF);
    widget.prepare(context);
    menu2::CMenu2& grid = widget.grid();
    ASSERT_EQ(grid.ColumnCount(), 2);
    // Grid positions are {column, row}, so this is the first row's cell in the left column, while
    // the names stand in column 1.
    EXPECT_EQ(grid.GetItem({0, 0})->flags & CMenu2Item::kAlignMask, CMenu2Item::kAlignRight);
    EXPECT_EQ(grid.GetItem({0, 1})->text, "-1  ");
    EXPECT_EQ(grid.GetItem({1, 1})->text, "Ether");
    EXPECT_EQ(grid.GetCursor(), (menu2::GridT{1, 0}));
    // Column 0 is asked for, but only the row takes effect and the cursor ends at {1, 1}.
    grid.SetCursor({0, 1}, false);
    EXPECT_EQ(grid.GetCursor(), (menu2::GridT{1, 1}));
    // Both columns share the measured width; alignment -1 keeps the anchor.
    EXPECT_GT(grid.width(), 0);
    EXPECT_FLOAT_EQ(grid.cell_width(), std::floor(grid.width() / 2));
    EXPECT_FLOAT_EQ(grid.x(), 400);
    EXPECT_FLOAT_EQ(grid.y(), 300);
    // Adding a row puts back the column the owner was working on.
    grid.SetCurrentColumn(1);
    widget.add_pair_item("Tent", "x1", any::CAny::Int64(3), 0xFFFFFFFF);
    EXPECT_EQ(grid.CurrentColumnIndex(), 1);
}

TEST_F(MenuWidgetTest, AnActivatedMenuLetsTheRegistryDrawEveryMenuWidget) {
    auto plain = Make();
    plain->add_text_item(2, "Row", {}, 0xFFFFFFFF, 0);
    plain->prepare(context);
    plain->draw(context);
    // Drawn by its scene: hidden from the registry's own drawing again.
    EXPECT_FALSE(plain->grid().IsVisible());
    // The count takes in every live menu, so one kept alive by an earlier test would break this
    // check.
    EXPECT_EQ(menu::live_count(), 1);
    {
        // Nothing deactivates this menu by hand. Its destruction at the end of the block is what
        // makes the next draw hide the plain grid again.
        auto active = Make();
        active->activate();
        EXPECT_TRUE(active->activated());
        plain->draw(context);
        EXPECT_TRUE(plain->grid().IsVisible());
    }
    plain->draw(context);
    EXPECT_FALSE(plain->grid().IsVisible());
}

}  // namespace
