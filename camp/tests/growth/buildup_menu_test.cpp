// The build-up list and its sub-menu: the levels the money pays for, the
// valet at the maximum level, the closing entry's preview and a build-up.
#include "camp/growth/buildup_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/lists/itemlike_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/growth/growth_fixture.h"
#include "camp/viewers/money_viewer.h"
#include "data/records/price_table.h"
#include "data/records/valet_records.h"
#include "data/save/script_vars.h"
#include "ui/grid_menu.h"

namespace camp_testing {
namespace {

using namespace vessik;

constexpr std::int32_t kA = 0x01000010;
constexpr std::int32_t kMoneyVar = 3;

class BuildUpMenuTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        // Price tables and menu state outlive a single test, so both are dropped here and again in
        // TearDown; otherwise prices worked out from another configuration could be used.
        data::release_price_tables();
        camp::reset_buildup_menus_for_testing();
        WriteTexts(R"({"0": {"41": "Close", "52": "Build up", "110": "Short",
                             "117": "%d levels", "143": "Lv", "161": "Top"},
                       "1": {"16777232": "A"}})");
        WriteTable("btUnit", "record\nid 16777232\nkind 1\n");
        // The record's index is the level: level 1 needs 0 experience, level 2 needs 100 and level
        // 5 needs 400. Open gives a valet 100 * (level - 1) to match.
        std::string levels;
        for (const int exp : {0, 0, 100, 200, 300, 400})
            levels += "record\nexp " + std::to_string(exp) + "\n";
        WriteTable("btLevel", levels);
        // Five levels; level 5 costs 1000 and each lower one 100 more: levels
        // 3, 4 and 5 cost 1200, 1100 and 1000.
        Config({{7, 5}, {10, 5}, {11, 1000}, {12, 1}, {13, 100}});
    }
    void TearDown() override {
        menu_.reset();
        camp::reset_buildup_menus_for_testing();
        data::release_price_tables();
        GrowthTest::TearDown();
    }
    // Goes the way a player would: valet and money first, then the barn, the build-up list and the
    // sub-menu for the list's first valet. The data has to be in place before the menus are built,
    // because they work out their rows and costs from it.
    camp::buildup_menu_t& Open(std::int32_t level, std::int32_t money) {
        data::valet_record_t& record = Valet(kA, level);
        record.experience = 100 * (level - 1);
        data::set_ivalue(kMoneyVar, money);
        test_menu_t& first = OpenBarn();
        EXPECT_TRUE(
            camp::make_itemlike_menu(first, std::make_unique<camp::buildup_plugin_t>(*System())));
        list_ = std::static_pointer_cast<camp::itemlike_menu_t>(camp::newest_camp_menu());
        // Row 0 is the list's heading, so the only valet is in row 1.
        const camp::row_payload_t* row = camp::row_of(list_->menu->value_of(1));
        EXPECT_NE(row, nullptr);
        // Borrowed from the list's row payload, so it is usable only while list_ keeps its menu.
        row_ = dynamic_cast<const camp::buildup_row_t*>(row->first.get());
        menu_ = pre_shared::make<camp::buildup_menu_t>(*System(), *list_, *row_);
        return *menu_;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        menu_->menu->for_each_row([&rows](const any::CAny*, menu2::CMenu2Item& item, auto*) {
            rows.push_back(item.text);
            return true;
        });
        return rows;
    }

    std::shared_ptr<camp::itemlike_menu_t> list_;
    const camp::buildup_row_t* row_ = nullptr;
    std::shared_ptr<camp::buildup_menu_t> menu_;
};

TEST_F(BuildUpMenuTest, TheDefaultPriceTableHasAHundredEntriesEachLowerOneAHundredMore) {
    Config({});
    const std::vector<std::int32_t>& prices = data::buildup_price_table();
    ASSERT_EQ(prices.size(), 100u);
    EXPECT_EQ(prices[0], 0);
    EXPECT_EQ(prices[99], 999999);
    // The last entry is kept as it is, but the one below is rounded down to a multiple of ten:
    // 999999 + 100 = 1000099 becomes 1000090. From there down to entry 1 there are 97 more steps
    // of 100.
    EXPECT_EQ(prices[98], (999999 + 100) / 10 * 10);
    EXPECT_EQ(prices[1], prices[98] + 97 * 100);
}

TEST_F(BuildUpMenuTest, MoneyForTwoLevelsOffersTwoAndOneWithTheCursorOnOne) {
    camp::buildup_menu_t& menu = Open(2, 2300);
    // The costs are running totals: one level from 2 to 3 is 1200, two levels are 1200 + 1100 =
    // 2300, which is exactly the money. A third would bring the total to 3300 and is not offered.
    EXPECT_EQ(menu.costs, (std::vector<std::int32_t>{0, 1200, 2300}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"  2 levels", "  1 levels", "  Close"}));
    EXPECT_EQ(menu.menu->pending_cursor_row, 1);
    EXPECT_TRUE(camp::buildup_options_shown());

    // The closing entry previews nothing to pay and explains itself.
    camp::menu_node_t::captions_t captions;
    // The closing entry carries a bool, whereas a build-up entry carries its number of levels as
    // an integer.
    const any::CAny close = any::CAny::Bool(true);
    menu.row_captions(&close, captions);
    auto* money = dynamic_cast<camp::dynamic_money_viewer_t*>(System()->money_viewer.get());
    ASSERT_NE(money, nullptr);
    ASSERT_FALSE(money->previews.empty());
    // The viewer holds its previews weakly, hence the lock; the newest one must announce a change
    // of 0.
    EXPECT_EQ(money->previews.back().lock()->change, 0);
}

TEST_F(BuildUpMenuTest, AtTheMaximumLevelTheRowIsGreyWithoutAPriceAndTheMenuSaysSo) {
    // The money is plentiful, so the grey row can only come from the level.
    Open(5, 100000);
    EXPECT_EQ(row_->text_colour(true), 0xFF808080u);
    EXPECT_EQ(Rows(), std::vector<std::string>{"  Top"});
    EXPECT_FALSE(camp::buildup_options_shown());
    auto* money = dynamic_cast<camp::dynamic_money_viewer_t*>(System()->money_viewer.get());
    // Opening the menus may have left previews behind; clearing them makes the check below count
    // just what show_entry adds.
    money->previews.clear();
    camp::focus_list_t focus;
    row_->show_entry(focus, nullptr);
    EXPECT_TRUE(money->previews.empty()) << "no price preview";
}

TEST_F(BuildUpMenuTest, ABuildUpRaisesTheLevelAndTheMoneyViewerShowsTheNewMoney) {
    camp::buildup_menu_t& menu = Open(2, 2300);
    // The value 2 asks for two levels, from 2 to 4, at 2300 in one go.
    const any::CAny two = any::CAny::Int64(2);
    menu.decide(nullptr, &two, inputter::state_t{}, false);
    EXPECT_EQ(data::find_valet(kA)->level, 4);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 0);
    EXPECT_EQ(System()->money_viewer->amount(), 0);
    // menu_ still holds the sub-menu, so the test looks for a missing owner and not for a
    // destroyed object.
    EXPECT_EQ(menu.owner(), nullptr) << "the sub-menu closed";
}

}  // namespace
}  // namespace camp_testing
