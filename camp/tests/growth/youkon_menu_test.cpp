// The valet list of the growth screens as the youkon screen shows it, and
// the youkon sub-menu: handing out opens the distribution, taking back
// gives every distributed point back to the pool.
#include "camp/growth/youkon_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/growth/distribute_menu.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/growth/growth_fixture.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "ui/grid_menu.h"

namespace camp_testing {
namespace {

using namespace vessik;

// In decimal these are 16777232 to 16777235, as the texts and the unit table write them.
constexpr std::int32_t kA = 0x01000010, kB = 0x01000011, kC = 0x01000012, kD = 0x01000013;
constexpr std::int32_t kPoolVar = 4;

class YoukonMenuTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        WriteTexts(R"({"0": {"41": "Back", "54": "Youkon", "56": "Return", "57": "Hand out",
                             "128": "No valets", "144": "Sum", "148": "Return %s's points?",
                             "152": "Nothing to return"},
                       "1": {"16777232": "A", "16777233": "B", "16777234": "C",
                             "16777235": "D"}})");
        // B comes first; A and C share an order; D has no master record.
        WriteTable("btUnit",
                   "record\nid 16777232\nkind 1\nlist_order 20\n"
                   "record\nid 16777233\nkind 1\nlist_order 10\n"
                   "record\nid 16777234\nkind 1\nlist_order 20\n");
        // The pool holds at most 999 points and a valet at most 50.
        Config({{185, 999}, {186, 50}});
    }

    // Valets have to be written before this call, since the list is filled from them when it is
    // made. list_ keeps the list alive for the rest of the test.
    camp::itemlike_menu_t& OpenList() {
        test_menu_t& first = OpenBarn();
        EXPECT_TRUE(
            camp::make_itemlike_menu(first, std::make_unique<camp::youkon_plugin_t>(*System())));
        list_ = std::static_pointer_cast<camp::itemlike_menu_t>(camp::newest_camp_menu());
        return *list_;
    }
    // Each row's label and right-hand text, or its text for a fixed row.
    static std::vector<std::string> Rows(camp::menu_node_t& node) {
        std::vector<std::string> rows;
        node.menu->for_each_row(
            [&rows](const any::CAny* value, menu2::CMenu2Item& item, menu2::CMenu2Item* second) {
                // Valet rows carry a payload, while the heading, the empty row and the close row
                // do not. The heading has a second item for its right-hand column, and the two
                // texts are joined.
                if (const camp::row_payload_t* row = camp::row_of(value))
                    rows.push_back(row->first->label() + " " + row->first->right_text());
                else
                    rows.push_back(item.text + (second != nullptr ? second->text : ""));
                return true;
            });
        return rows;
    }
    // Decides row `row` of the node's menu (the list's first row is its
    // heading).
    static void Decide(camp::menu_node_t& node, std::int32_t row) {
        // Passes the item and the value of the same row, as a real decision on that row would.
        node.decide(node.menu->grid().GetItem({0, row}), node.menu->value_of(row),
                    inputter::state_t{}, false);
    }

    std::shared_ptr<camp::itemlike_menu_t> list_;
};

TEST_F(YoukonMenuTest, GainedValetsInMasterOrderWithoutARecordLastEqualOrdersById) {
    // Written in an order unlike the expected one, so the list cannot pass by keeping the order of
    // insertion.
    Valet(kD, 1);
    Valet(kC, 1, {0, 5, 0, 0});
    Valet(kA, 1, {7, 5, 10, 15});
    Valet(kB, 1);
    Valet(0x01000014, 1).flag = 1;  // not gained
    camp::itemlike_menu_t& list = OpenList();
    // B's order of 10 puts it first, and A goes before C because its id is lower. A's sum is 5 +
    // 10 + 15 = 30: youkon 0, which is 7, does not count.
    EXPECT_EQ(Rows(list),
              (std::vector<std::string>{"  Youkon  Sum", "B 0", "A 30", "C 5", "D 0", "  Back"}));
    EXPECT_EQ(list.position().x, 422);
    EXPECT_EQ(list.position().y, 133);
}

TEST_F(YoukonMenuTest, WithoutGainedValetsTheListShowsItsEmptyRowAndTheCloseRow) {
    // The only valet is not gained, so the list has no valet row although a record exists.
    Valet(kA, 1).flag = 1;
    EXPECT_EQ(Rows(OpenList()),
              (std::vector<std::string>{"  Youkon  Sum", "  No valets", "  Back"}));
}

TEST_F(YoukonMenuTest, TakingBackFillsThePoolToItsCapAndKeepsYoukonZero) {
    Valet(kA, 1, {7, 10, 10, 10});
    data::set_ivalue(kPoolVar, 990);
    camp::itemlike_menu_t& list = OpenList();
    // Row 1 is the first valet below the heading. Deciding it opens the sub-menu, which is then
    // the newest camp menu.
    Decide(list, 1);
    auto sub = std::dynamic_pointer_cast<camp::youkon_sub_menu_t>(camp::newest_camp_menu());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Rows(*sub), (std::vector<std::string>{"  Hand out", "  Return", "  Back"}));

    // This only asks; the points move once the question is answered with yes.
    Decide(*sub, 1);
    ASSERT_EQ(boxes_.questions, std::vector<std::string>{"Return A's points?"});
    boxes_.Answer(true);
    EXPECT_EQ(data::ivalue_at(kPoolVar), 999) << "30 points over a pool of 990: the cap holds";
    // The three distributed values drop to zero even though just 9 of the 30 points fitted into
    // the pool.
    EXPECT_EQ(data::find_valet(kA)->youkon, (std::array<std::int32_t, 4>{7, 0, 0, 0}));
}

TEST_F(YoukonMenuTest, NothingToTakeBackExplainsItselfAndTheRowIsGrey) {
    // Youkon 0 alone is filled, and it is not a distributed point, so there is nothing to give
    // back.
    Valet(kA, 1, {7, 0, 0, 0});
    camp::itemlike_menu_t& list = OpenList();
    Decide(list, 1);
    auto sub = std::dynamic_pointer_cast<camp::youkon_sub_menu_t>(camp::newest_camp_menu());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->menu->grid().GetItem({0, 1})->colours[0], 0xFF808080u);
    Decide(*sub, 1);
    // The notice takes the place of the question, so there is no answer that could change the
    // valet.
    EXPECT_TRUE(boxes_.questions.empty());
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"Nothing to return"});
    EXPECT_EQ(data::find_valet(kA)->youkon[0], 7);
}

TEST_F(YoukonMenuTest, BackClosesOnlyTheSubMenuAndTheListKeepsItsCursor) {
    Valet(kA, 1);
    Valet(kB, 1);
    camp::itemlike_menu_t& list = OpenList();
    // Takes effect in the next frame. B is listed before A, so row 2 is A.
    list.menu->pending_cursor_row = 2;
    Frame();
    Decide(list, 2);
    // Weak, so that the test itself does not keep the sub-menu alive and can see it go.
    const std::weak_ptr<camp::menu_node_t> sub = camp::newest_camp_menu();
    // Makes sure a new menu opened; otherwise the next decision would land on the list itself.
    ASSERT_NE(sub.lock().get(), static_cast<camp::menu_node_t*>(&list));
    // The temporary from lock holds the menu until the call has returned, then lets go, so the
    // weak reference can expire.
    Decide(*sub.lock(), 2);
    EXPECT_TRUE(sub.expired());
    EXPECT_EQ(camp::newest_camp_menu().get(), static_cast<camp::menu_node_t*>(list_.get()));
    // Another frame gives the list the chance to move its cursor, which it must not do.
    Frame();
    EXPECT_EQ(list.menu->grid().GetCursor().row, 2);
}

TEST_F(YoukonMenuTest, HandingOutOpensTheDistributionForTheValet) {
    Valet(kA, 1);
    camp::itemlike_menu_t& list = OpenList();
    Decide(list, 1);
    // Asks for the newest menu again, because the decision before it put the sub-menu on top of
    // the list.
    Decide(*camp::newest_camp_menu(), 0);
    auto distribute = std::dynamic_pointer_cast<camp::distribute_menu_t>(camp::newest_camp_menu());
    ASSERT_NE(distribute, nullptr);
    EXPECT_EQ(distribute->valet, kA);
}

}  // namespace
}  // namespace camp_testing
