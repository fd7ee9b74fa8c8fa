/*
 * Checks how camp menus that were opened from one another close, rebuild and regain focus. The
 * fixture builds a chain of three, each made with the path of its parent, and watches it through
 * weak pointers. Results, closes and cancels are sent to one menu, and the pointers that expired
 * show how far up the chain they reached. Further tests cover the saved cursor position and the
 * camp's place in the process list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camp/core/camp_process.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/camp_fixture.h"
#include "core/pre_shared.h"
#include "core/toplevel_menu.h"
#include "data/data_io.h"

namespace camp_testing {
namespace {

using namespace vessik;

class MenuNodeTest : public CampTest {
protected:
    // The chain command menu -> list -> sub-menu.
    void OpenChain() {
        // The facility opens the command menu itself; the two below it are made by hand from their
        // parent's path.
        auto facility = std::make_shared<test_facility_t>(true, false);
        ASSERT_TRUE(camp::open_camp(facility));
        command = facility->first;
        auto command_menu = command.lock();
        ASSERT_NE(command_menu, nullptr);
        auto list_menu = pre_shared::make<test_menu_t>(*System(), command_menu->path,
                                                       std::vector<std::int64_t>{4, 5});
        list = list_menu;
        sub =
            pre_shared::make<test_menu_t>(*System(), list_menu->path, std::vector<std::int64_t>{6});
    }
    std::vector<bool> Open() const { return {!command.expired(), !list.expired(), !sub.expired()}; }

    // Weak, so that the fixture keeps no menu open: an expired pointer means that the camp let the
    // menu go. A test that locks one must release it before calling Open().
    std::weak_ptr<test_menu_t> command, list, sub;
};

TEST_F(MenuNodeTest, ResultsCloseTheChainAsFarAsTheySay) {
    struct case_t {
        std::int32_t result;
        bool applied;
        std::vector<bool> open;  // command, list, sub
    };
    // The sub-menu sits directly under the list, so closing one level and going back to the first
    // menu below the command menu end alike here. Neither kNothing nor the unknown result 7 is
    // applied, and both leave the input unconsumed.
    const case_t cases[] = {
        {camp::result::kNothing, false, {true, true, true}},
        {camp::result::kStay, true, {true, true, true}},
        {camp::result::kRebuild, true, {true, true, true}},
        {camp::result::kClose, true, {true, true, false}},
        {camp::result::kCloseSame, true, {true, true, false}},
        {camp::result::kBackToFirstSub, true, {true, true, false}},
        {camp::result::kBackToCommand, true, {true, false, false}},
        {camp::result::kCloseAll, true, {false, false, false}},
        {7, false, {true, true, true}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.result);
        OpenChain();
        auto node = sub.lock();
        // The node was already built when it opened, so the rebuild is measured as a difference.
        const int builds = node->builds;
        inputter::state_t state;
        state.accept_input = true;
        EXPECT_EQ(node->apply_result(c.result, state), c.applied);
        EXPECT_EQ(state.consumed, c.applied);
        if (c.result == camp::result::kRebuild) {
            EXPECT_EQ(node->builds, builds + 1);
        }
        // While this reference lives the sub-menu can't expire, and the closing results would seem
        // to leave it open.
        node.reset();
        EXPECT_EQ(Open(), c.open);
        // Ends the camp, so that the next case starts from a new chain whatever this one left
        // open.
        camp::drop_camp_body();
    }
}

TEST_F(MenuNodeTest, ClosingANodeClosesItsChainButNotTheMenusOpenedFromIt) {
    OpenChain();
    // The path runs from the command menu down to the closed node, so both of these go, while the
    // sub-menu below stays.
    list.lock()->close();
    EXPECT_EQ(Open(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(sub.lock()->path.front().lock(), nullptr) << "its path entries expired";
}

TEST_F(MenuNodeTest, CancellingTheLastMenuEndsTheCampInThatFramesDraw) {
    OpenChain();
    // Goes from the newest menu to the oldest, with a fresh state each time because a cancel
    // consumes the input.
    for (const auto& weak : {sub, list, command}) {
        inputter::state_t state;
        state.accept_input = true;
        weak.lock()->cancel(state, false);
        EXPECT_TRUE(state.consumed);
    }
    // All menus are closed, yet the process is still listed; it leaves during the draw.
    EXPECT_EQ(Names(), std::vector<std::string>{"Camp"});
    DrawProcessList();
    EXPECT_TRUE(ProcessList().empty());
}

// A list that lost its last page while it was shown.
class fake_pager_t final : public camp::pager_i {
public:
    bool paged() const override { return true; }
    std::int32_t page() const override { return page_; }
    std::int32_t page_count() const override { return count_; }
    // Records its arguments and answers with values that tell the two cases apart: 1 for the last
    // page, otherwise the row plus 10.
    std::int32_t map_cursor(camp::menu_node_t&, bool last, std::int32_t row) override {
        calls.push_back({last, row});
        return last ? 1 : row + 10;
    }
    std::int32_t page_ = 2, count_ = 3;
    std::vector<std::pair<bool, std::int32_t>> calls;
};

TEST_F(MenuNodeTest, ARebuildRestoresThePositionOrTheNewLastPage) {
    OpenChain();
    auto menu = list.lock();
    fake_pager_t pager;
    menu->pager_ = &pager;
    menu->menu->pending_cursor_row = 1;
    // The page count is unchanged, so the saved row 1 is mapped as it is: 1 + 10 = 11.
    menu->rebuild();
    EXPECT_EQ(menu->menu->pending_cursor_row, 11) << "the plugin maps the saved row";
    EXPECT_EQ(pager.calls.back(), (std::pair<bool, std::int32_t>{false, 1}));

    menu->menu->pending_cursor_row = 1;
    // The layout is saved by hand and build() called directly, so that page 2 of 3 is still the
    // saved position once the pager has shrunk to two pages. Page 2 no longer exists, and the
    // cursor goes to the last page with row -1 instead.
    menu->saved = camp::menu_layout(*menu, menu->menu.get());
    EXPECT_EQ(menu->saved.page, 2);
    EXPECT_EQ(menu->saved.page_count, 3);
    pager.page_ = 1;
    pager.count_ = 2;
    menu->build();
    EXPECT_EQ(pager.calls.back(), (std::pair<bool, std::int32_t>{true, -1}));
    EXPECT_EQ(menu->menu->pending_cursor_row, 1);
    EXPECT_EQ(menu->menu->pending_scroll, 0.0f);
    // The pager is a local that the menu may outlive, so the menu must not keep its address.
    menu->pager_ = nullptr;
}

TEST_F(MenuNodeTest, ANegativeRequestedRowStandsForTheLastRow) {
    OpenChain();
    auto menu = command.lock();
    menu->menu->pending_cursor_row = -1;
    // Rows count from 0 while the payloads are 1, 2 and 3: the last row is 2 and its payload 3.
    EXPECT_EQ(camp::menu_layout(*menu, menu->menu.get()).row, 2);
    ASSERT_NE(menu->focused_payload(), nullptr);
    EXPECT_EQ(menu->focused_payload()->AsInt64(), 3);
    menu->menu->pending_cursor_row = 1;
    EXPECT_EQ(menu->focused_payload()->AsInt64(), 2);
}

TEST_F(MenuNodeTest, AClosingTopLevelMenuBringsTheCampBackAndSystemMenuStaysAbove) {
    OpenChain();
    probe_process_t other("Other");
    probe_process_t system_menu("SystemMenu");
    auto newest = sub.lock();
    const std::size_t captioned = newest->captioned.size();
    notify_toplevel_menu_listeners(/*opened=*/false, /*finished=*/false);
    // The camp moves above "Other" but stays below "SystemMenu", which keeps its place at the end
    // of the list.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other", "Camp", "SystemMenu"}));
    EXPECT_EQ(newest->captioned.size(), captioned + 1) << "the newest camp menu is refocused";
    EXPECT_EQ(camp::newest_camp_menu(), newest);
    // A pending restart or load leaves everything as it is.
    notify_toplevel_menu_listeners(false, /*finished=*/true);
    EXPECT_EQ(newest->captioned.size(), captioned + 1);
    camp::drop_camp_body();
}

}  // namespace
}  // namespace camp_testing
