// The refinery's refinement: the steps a weapon can take for the money,
// the messages of what cannot be refined, and a refinement that pays the
// steps actually made.
#include "camp/lists/refine_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_function.h"
#include "camp/core/camp_process.h"
#include "camp/facilities/facilitator.h"
#include "camp/io/camp_io.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/growth/growth_fixture.h"
#include "data/records/master_tables.h"
#include "data/records/price_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace camp_testing {
namespace {

using namespace vessik;

// The ids appear in decimal in the unit table that SetUp() writes: 0x21000001 is 553648129, with
// kind 7, and 0x21000002 is 553648130, with kind 6.
constexpr std::int32_t kSword = 0x21000001;  // a weapon
constexpr std::int32_t kPotion = 0x21000002;
constexpr std::int32_t kMoneyVar = 3;
// Five levels, +5 costs 1000 and each lower one 100 more.
const std::vector<std::int32_t> kCost{0, 1400, 1300, 1200, 1100, 1000};

// Makes one step fewer than asked, as a modifier that changed meanwhile.
class short_io_t final : public camp::camp_io_t {
public:
    camp::adjusted_t adjust_modifier(list_t* list, std::int32_t index,
                                     std::int32_t delta) override {
        // A request for two steps is passed on as one, so the result the caller gets back differs
        // from what it asked for.
        return camp_io_t::adjust_modifier(list, index, delta - 1);
    }
};

class RefineMenuTest : public GrowthTest {
protected:
    void SetUp() override {
        GrowthTest::SetUp();
        // Price tables and the frame function outlive a test. They are cleared before the new
        // settings are written, so no price from an earlier test is reused and the draw count
        // starts at zero.
        data::release_price_tables();
        app::reset_frame_function_for_testing();
        WriteTexts(R"({"0": {"41": "Back", "42": "Refine", "110": "Short", "113": "Unknown",
                             "114": "Top", "117": "+%d", "162": "No weapon"}})");
        WriteTable("btUnit", "record\nid 553648129\nkind 7\nrecord\nid 553648130\nkind 6\n");
        // These settings must agree with kCost: with five levels, 1000 for the last and 100 more
        // for each level below it, +1 costs 1000 + 4 x 100 = 1400.
        Config({{10, 5}, {11, 1000}, {12, 1}, {13, 100}});
    }
    void TearDown() override {
        data::release_price_tables();
        app::reset_frame_function_for_testing();
        GrowthTest::TearDown();
    }
    static data::item_t Item(std::int32_t id, std::int32_t modifier) {
        data::item_t item = data::item_t::make(info::find_unitinf(id).bytes(), 2);
        // The modifier is kept in an unsigned field, so a negative one is stored as its bit
        // pattern: -2 becomes 0xFFFFFFFE.
        item.extra = static_cast<std::uint32_t>(modifier);
        return item;
    }
    // Opens the refinery with the item as the only belonging and decides
    // it in the refinement list; the sub-menu.
    std::shared_ptr<camp::refine_menu_t> Refine(const data::item_t& item, std::int32_t money,
                                                std::shared_ptr<camp::io_t> io = nullptr) {
        data::sections().items.get().items = {item};
        data::sections().items.get().limit = 20;
        data::set_ivalue(kMoneyVar, money);
        refinery_ = std::make_shared<camp::refinery_t>();
        // A test that supplies its own io must start the process with it, because the refinement
        // changes the modifier through that io.
        if (io)
            camp::start_camp_process(io, refinery_);
        else
            camp::open_camp(refinery_);
        const any::CAny refine = any::CAny::Int64(camp::command_menu_t::kRefine);
        camp::newest_camp_menu()->decide(nullptr, &refine, inputter::state_t{}, false);
        // Deciding the command opened the list, so the newest menu has to be fetched again; the
        // command menu is no longer the one on top.
        auto list = camp::newest_camp_menu();
        const any::CAny* value = list->menu->value_of(1);  // below the header row
        // An EXPECT, since the fatal ASSERT macros need a function that returns void.
        EXPECT_NE(camp::row_of(value), nullptr);
        list->decide(list->menu->grid().GetItem({0, 1}), value, inputter::state_t{}, false);
        // The cast gives null when some other menu is on top, so callers check the result before
        // using it.
        return std::dynamic_pointer_cast<camp::refine_menu_t>(camp::newest_camp_menu());
    }
    static std::vector<std::string> Rows(camp::menu_node_t& node) {
        std::vector<std::string> rows;
        node.menu->for_each_row([&rows](const any::CAny*, menu2::CMenu2Item& item, auto*) {
            rows.push_back(item.text);
            return true;
        });
        return rows;
    }

    // Kept as a member so that a test can read the facility's flags after Refine() has returned.
    std::shared_ptr<camp::refinery_t> refinery_;
};

TEST_F(RefineMenuTest, AWeaponAtMinusTwoGoesToZeroAtThePriceOfPlusOneThenUp) {
    camp::refine_steps_t steps;
    // show_all lists the steps even though the money given is 0.
    ASSERT_TRUE(camp::fill_refine_steps(Item(kSword, -2), 0, /*show_all=*/true, steps));
    std::vector<std::int32_t> prices;
    // A step stores its price as a negative change of money, hence the sign change before
    // comparing.
    for (const auto& [k, step] : steps) prices.push_back(-step.second);
    // Going from -2 to -1, from -1 to 0 and from 0 to +1 costs 1400 each time; the later steps
    // cost 1300, 1200, 1100 and 1000. The running totals are 1400, 2800, 4200, 5500, 6700, 7800
    // and 8800.
    const std::int32_t c1 = kCost[1], c2 = kCost[2], c3 = kCost[3], c4 = kCost[4], c5 = kCost[5];
    EXPECT_EQ(prices,
              (std::vector<std::int32_t>{c1, 2 * c1, 3 * c1, 3 * c1 + c2, 3 * c1 + c2 + c3,
                                         3 * c1 + c2 + c3 + c4, 3 * c1 + c2 + c3 + c4 + c5}));
}

TEST_F(RefineMenuTest, TheSubMenuListsTheAffordableStepsWithTheCursorOnTheLargest) {
    // The money is 1400 + 1300 + 50 = 2750. That pays for +2 at 2700, but +3 would need 3900, so
    // two steps are listed and the cursor goes to row 1, the larger.
    auto menu = Refine(Item(kSword, 0), kCost[1] + kCost[2] + 50);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Rows(*menu), (std::vector<std::string>{"  +1", "  +2", "  Back"}));
    EXPECT_EQ(menu->menu->pending_cursor_row, 1);

    // Back closes only the sub-menu.
    const any::CAny back = any::CAny::Bool(true);
    menu->decide(nullptr, &back, inputter::state_t{}, false);
    // The closed sub-menu has lost its owner, while another camp menu is still there to return to.
    EXPECT_EQ(menu->owner(), nullptr);
    EXPECT_NE(camp::newest_camp_menu(), nullptr);
}

TEST_F(RefineMenuTest, WhatCannotBeRefinedOnlyExplainsItself) {
    // The first two cases have far more money than all five steps cost, so money cannot be what
    // stops them. The last has 1399, one less than the first step.
    const struct {
        const char* name;
        data::item_t item;
        std::int32_t money;
        const char* message;
    } cases[] = {
        {"not a weapon", Item(kPotion, 0), 100000, "  No weapon"},
        {"at the top", Item(kSword, 5), 100000, "  Top"},
        {"short of money", Item(kSword, 0), kCost[1] - 1, "  Short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto menu = Refine(c.item, c.money);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Rows(*menu), std::vector<std::string>{c.message});
        // The next pass opens a camp of its own, so this one is dropped together with its menus.
        camp::drop_camp_body();
    }
}

TEST_F(RefineMenuTest, FewerStepsMadeAreThoseThatArePaidAndTheRefineryIsUsed) {
    auto menu = Refine(Item(kSword, 0), 10000, std::make_shared<short_io_t>());
    ASSERT_NE(menu, nullptr);
    const any::CAny two = any::CAny::Int64(2);
    menu->decide(nullptr, &two, inputter::state_t{}, false);
    // Two steps were asked for and short_io_t made one. The price follows the result: 10000 - 1400
    // = 8600 is left, where two steps would have left 7300.
    EXPECT_EQ(data::sections().items.get().items[0].modifier(), 1);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 10000 - kCost[1]);
    EXPECT_TRUE(refinery_->used);
    EXPECT_EQ(app::toplevel_draw_count(), 1u) << "the flash";
}

}  // namespace
}  // namespace camp_testing
