// The point distribution: the reasons that refuse a button, the key steps
// that add until the pool or the cap stops them, the queue that applies one
// event per input step, and the commit that pays and stores the points.
#include "camp/growth/distribute_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_function.h"
#include "camp/core/camp_process.h"
#include "camp/effects/growth_effect.h"
#include "camp/tests/growth/growth_fixture.h"
#include "data/records/valet_records.h"
#include "data/save/script_vars.h"
#include "ui/grid_menu.h"
#include "ui/widget.h"

namespace camp_testing {
namespace {

using namespace vessik;
using datum_t = camp::distribute_menu_t::datum_t;

constexpr std::int32_t kA = 0x01000010;
constexpr std::int32_t kMoneyVar = 3, kPoolVar = 4;

class DistributeMenuTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        // The commit test counts top-level draws, so the count must start from zero.
        app::reset_frame_function_for_testing();
        WriteTexts(R"({"0": {"9": "+", "12": "-", "41": "Cancel", "55": "OK", "110": "Short",
                             "147": "Give to %s?", "149": "%s grew", "153": "Pool", "154": "Cap",
                             "155": "Stored", "156": "Empty", "157": "Nothing",
                             "197": "Red", "198": "Green", "199": "Blue"},
                       "1": {"16777232": "A"}})");
        WriteTable("btUnit", "record\nid 16777232\nkind 1\n");
        // Id 185 caps the pool, 186 caps the points a valet can hold over its stats, and 187 is
        // the money each point costs.
        Config({{185, 999}, {186, 50}, {187, 10}});
    }
    void TearDown() override {
        menu_.reset();
        app::reset_frame_function_for_testing();
        GrowthTest::TearDown();
    }
    // Valet, pool and money are written before the menu is made, because the starting cursor and
    // the refusals depend on them. Calling it again in one test replaces the earlier camp.
    camp::distribute_menu_t& Open(std::int32_t pool, std::array<std::int32_t, 4> youkon = {},
                                  std::int32_t money = 1000) {
        // A camp opened before goes first.
        menu_.reset();
        camp::drop_camp_body();
        Valet(kA, 1, youkon);
        data::set_ivalue(kPoolVar, pool);
        data::set_ivalue(kMoneyVar, money);
        menu_ = camp::make_distribute_menu(OpenBarn(), kA);
        EXPECT_NE(menu_, nullptr);
        return *menu_;
    }
    // A reason of -1 means the button is allowed and 1 to 5 are refusals, so -99 for a cell
    // without a datum cannot be mistaken for either.
    std::int32_t Reason(std::int32_t column, std::int32_t row) {
        const datum_t* datum = menu_->datum_at(column, row);
        return datum != nullptr ? datum->reason : -99;
    }
    std::uint32_t Colour(std::int32_t column, std::int32_t row) {
        return menu_->menu->grid().GetItem({column, row})->colours[0];
    }
    menu2::GridT Cursor() { return menu_->menu->grid().GetCursor(); }
    // Queued events take effect in input, so a test queues first and then runs a step.
    void InputStep() {
        inputter::state_t state;
        state.accept_input = true;
        menu_->input(state);
    }

    std::shared_ptr<camp::distribute_menu_t> menu_;
};

TEST_F(DistributeMenuTest, EachRefusalHasItsReasonAndItsMessage) {
    struct Case {
        const char* name;
        std::int32_t pool;
        std::array<std::int32_t, 4> youkon;
        std::int32_t column, row, reason;
        const char* message;
    };
    // Grid rows 0 to 2 are youkon 1 to 3, row 3 is the confirm and row 4 the cancel. Column 4 adds
    // 5 points and column 7 takes pending ones back. In the cap case the pool of 5 would be
    // enough, but 20 + 20 + 10 already makes 50.
    const Case cases[] = {
        {"adding 5 needs more than a pool of 4", 4, {}, 4, 0, 1, "Pool"},
        {"at the cap of 50", 5, {0, 20, 20, 10}, 4, 2, 2, "Cap"},
        {"nothing pending on a stored value", 5, {0, 10, 0, 0}, 7, 0, 3, "Stored"},
        {"nothing pending on an empty value", 5, {}, 7, 1, 4, "Empty"},
        {"nothing to confirm", 5, {}, 4, 3, 5, "Nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one message recorder, so each starts with an empty one.
        boxes_.notices.clear();
        Open(c.pool, c.youkon);
        EXPECT_EQ(Reason(c.column, c.row), c.reason);
        EXPECT_EQ(Colour(c.column, c.row), 0xFF808080u) << "grey";
        // A refused button can still be queued; the step then shows the message for its reason and
        // leaves the pending points alone.
        menu_->queue(*menu_->datum_at(c.column, c.row), /*loud=*/true);
        InputStep();
        EXPECT_EQ(boxes_.notices, std::vector<std::string>{c.message});
        EXPECT_EQ(menu_->pending, (std::array<std::int32_t, 4>{})) << "nothing changed";
    }
}

TEST_F(DistributeMenuTest, TheValueColumnStaysWhiteAndTheConfirmTurnsYellowWithSomethingPending) {
    Open(100, {0, 10, 0, 0});
    EXPECT_EQ(menu_->menu->grid().GetItem({6, 0})->text, "10  ");
    EXPECT_EQ(Colour(6, 0), 0xFFFFFFFFu) << "even while take-back is refused";
    // The cursor opened on the add button of row 0, so the wheel adds 5 to youkon 1. This takes
    // effect at once, without the queue, and the cell shows stored plus pending: 10 + 5 = 15.
    EXPECT_EQ(menu_->filter_input(menu2::kInputWheelUp, false, false), -1);
    EXPECT_EQ(menu_->pending[1], 5);
    EXPECT_EQ(menu_->menu->grid().GetItem({6, 0})->text, "15  ");
    EXPECT_EQ(Colour(4, 3), 0xFFFFFF00u);
    EXPECT_EQ(Reason(7, 0), -1) << "the pending 5 can go back";
}

TEST_F(DistributeMenuTest, HomeAddsUntilThePoolOrTheCapStopsItThenTheCursorGoesToTheAddButton) {
    const struct {
        const char* name;
        std::int32_t pool;
        std::array<std::int32_t, 4> youkon;
        // Points go in steps of 5. A pool of 12 allows two steps and the 2 left over stay. With 20
        // + 15 = 35 stored, the cap of 50 allows three steps.
        std::int32_t pending;
    } cases[] = {
        {"the pool of 12 stops at 10", 12, {}, 10},
        {"the cap stops at 50 in all", 100, {0, 0, 20, 15}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.pool, c.youkon);
        // Starts on the take-back column, so that the move to another column is visible.
        menu_->menu->grid().SetCursor({7, 0}, false);
        EXPECT_EQ(menu_->filter_input(menu2::kInputHome, false, false), menu2::kInputLeft);
        EXPECT_EQ(menu_->pending[1], c.pending);
        // The cursor stands just right of the add button in column 4, and the returned input is a
        // left.
        EXPECT_EQ(Cursor(), (menu2::GridT{5, 0}));
    }
}

TEST_F(DistributeMenuTest, TheCursorOpensOnTheFirstRowThatCanGrowElseOnCancel) {
    Open(100);
    EXPECT_EQ(Cursor(), (menu2::GridT{4, 0}));
    // With an empty pool no stat can grow, so the cursor goes to the cancel in the last row.
    Open(0);
    EXPECT_EQ(Cursor(), (menu2::GridT{8, 4}));
}

TEST_F(DistributeMenuTest, TheWholeGridShowsWithoutScrolling) {
    Open(100);
    Frame();
    const menu2::CMenu2& grid = menu_->menu->grid();
    EXPECT_EQ(grid.first_visible().row, 0) << "the cursor placed at the start scrolls nothing";
    EXPECT_EQ(grid.view_height(), 5 * grid.cell_height()) << "three stats, confirm, cancel";
    EXPECT_EQ(grid.width(), 9 * grid.cell_width());
}

TEST_F(DistributeMenuTest, OneAppliedEventPerStepDropsTheRestOfTheQueue) {
    Open(100);
    // A copy, not a pointer into the grid, since the same event is queued twice and must not
    // depend on the grid's cells.
    const datum_t add = *menu_->datum_at(4, 1);
    menu_->queue(add, true);
    menu_->queue(add, true);
    menu_->queue({datum_t::kCancel, -1, -1}, true);
    InputStep();
    // 5 and not 10: the second add went the same way as the cancel once the first had been
    // applied.
    EXPECT_EQ(menu_->pending[2], 5);
    EXPECT_TRUE(menu_->events.empty());
    EXPECT_NE(menu_->menu, nullptr) << "the cancel was dropped";
}

TEST_F(DistributeMenuTest, ShortOfMoneyTheConfirmOnlyExplains) {
    // One short of the 50 that five points cost at 10 each.
    Open(100, {}, /*money=*/49);
    menu_->pending[1] = 5;  // 5 points at 10 each
    // The pending points were written directly, past the menu's own steps, so the reasons and
    // colours have to be worked out again before the confirm is looked up.
    menu_->refresh(false);
    menu_->queue(*menu_->datum_at(4, 3), true);
    InputStep();
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"Short"});
    EXPECT_TRUE(boxes_.questions.empty());
}

TEST_F(DistributeMenuTest, TheCommitPaysStoresFlashesAndCloses) {
    // Lowers the pool's cap to 80, below what remains after paying, so that the cap shows in the
    // result.
    Config({{185, 80}, {186, 50}, {187, 10}});
    Open(100, {0, 0, 0, 0}, /*money=*/1000);
    menu_->pending = {0, 10, 5, 0};
    menu_->refresh(false);
    menu_->queue(*menu_->datum_at(4, 3), true);
    InputStep();
    ASSERT_EQ(boxes_.questions, std::vector<std::string>{"Give to A?"});
    // The test gives up its own reference before answering; if the weak one then expires, nothing
    // else kept the menu alive.
    const std::weak_ptr<camp::distribute_menu_t> menu = menu_;
    menu_.reset();
    boxes_.Answer(true);

    EXPECT_EQ(data::find_valet(kA)->youkon, (std::array<std::int32_t, 4>{0, 10, 5, 0}));
    EXPECT_EQ(data::ivalue_at(kPoolVar), 80) << "100 - 15, within the pool's cap of 80";
    // 15 points at 10 each cost 150 of the 1000.
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 850);
    EXPECT_TRUE(menu.expired()) << "the menu closed";
    // SetUp cleared the draws, so this one was added by the commit.
    EXPECT_EQ(app::toplevel_draw_count(), 1u) << "the flash";
    EXPECT_FALSE(camp::current_effects().expired()) << "the growth effect runs";
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"A grew\n"});
}

}  // namespace
}  // namespace camp_testing
