// The shop's trade lists, opened from its command menu: the list of the
// belongings the shop buys and of the wares it sells, their quantity
// submenus and what a trade does to money, belongings and the purchase
// bits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_values.h"
#include "camp/core/camp_process.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/buy_menu.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/sell_menu.h"
#include "camp/menus/command_menu.h"
#include "camp/nodes/menu_stack.h"
#include "camp/tests/camp_fixture.h"
#include "data/items/item_list.h"
#include "data/items/item_price.h"
#include "data/items/storage_settings.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"
#include "data/tests/item_test_support.h"

namespace camp_testing {
namespace {

using namespace vessik;
using data::item_t;
using data_test::Record;

constexpr std::int32_t kPotion = 0x02000001;  // stacks of up to 10, price 10
constexpr std::int32_t kSword = 0x02000101;   // equipment, price 20
// The mask 0x4 is the bit that buying the ware sets in script value 17.
constexpr std::int32_t kCharm = 0x02000301;   // a one-time ware, bit 0x4
constexpr std::int32_t kExpansion = 0x080200FF;
constexpr std::int32_t kMoneyVar = 3;

// Builds one unit record for the shop tests. The lists show ten times the price word: 1 gives 10,
// 2 gives 20, 3 gives 30 and 5 gives 50. The mask names the purchase bit of a one-time ware and
// stays 0 for the others.
std::string Ware(std::int32_t id, std::int32_t kind, std::uint32_t price_word,
                 std::int32_t stack = 0, std::int32_t sub_kind = 0, std::uint32_t mask = 0) {
    return item_test::Unit(id, kind, stack, /*flags68=*/0x01)
        .Put(4, price_word, 4)
        .I32(20, sub_kind)
        .Put(32, mask, 4)
        .bytes();
}

class TradeMenuTest : public CampTest {
protected:
    void SetUp() override {
        CampTest::SetUp();
        // The data store, the battle configuration and the offered-quantity flag are shared by the
        // process. They are cleared before the tables are written, so a test begins without the
        // money, belongings or purchase bits of the one before.
        data::clear_data_store_for_testing();
        battle_config().unload();
        camp::reset_quantity_offered_for_testing();
        boxes_.refuse_questions = true;
        WriteTable("btUnit", 76,
                   Ware(kPotion, 6, 1, /*stack=*/10) + Ware(kSword, 7, 2) +
                       Ware(kCharm, 10, 5, 1, data::kOneTimeWare, 0x4) +
                       Ware(kExpansion, 11, 0, 1, data::kStorageExpansion));
        // Three entries, one for each expansion. The position in the table is the number already
        // bought, so a party with two pays the third price, 300.
        WriteTable("btExpansion", 4,
                   Record(4).I32(0, 100).bytes() + Record(4).I32(0, 200).bytes() +
                       Record(4).I32(0, 300).bytes());
        Belongings().limit = 20;
    }
    void TearDown() override {
        camp::reset_quantity_offered_for_testing();
        data::clear_data_store_for_testing();
        // The loaded masters come from this test's files, so they are unloaded before the base
        // fixture is torn down.
        info::unload_master_tables();
        battle_config().unload();
        CampTest::TearDown();
    }

    void WriteTable(const std::string& name, std::uint32_t size, const std::string& records) {
        const std::string file = data_test::Fld1(size, records);
        AddFile("data\\" + name + ".dat", std::vector<std::uint8_t>(file.begin(), file.end()));
        // Drops masters that are already loaded; otherwise later look-ups would still answer from
        // the table this file replaces. Look records up after the write, not before.
        info::unload_master_tables();
    }
    static data::item_list_value_t& Belongings() { return data::sections().items.get(); }
    static item_t Stack(std::int32_t id, std::int32_t count) {
        item_t item = item_t::make(info::find_unitinf(id).bytes(), 2);
        // For a stackable item this field is the count. For equipment the list shows no count, so
        // the tests mostly make equipment without this helper.
        item.count_or_owner = count;
        return item;
    }
    // Opens a shop that sells the potion and the charm, in that order, and returns it so that a
    // test can read its bought and sold flags after the trade.
    static std::shared_ptr<camp::shop_t> OpenShop(std::int32_t kind = 0) {
        auto shop = std::make_shared<camp::shop_t>(kind);
        for (std::int32_t id : {kPotion, kCharm}) shop->wares.push_back(info::find_unitinf(id));
        EXPECT_TRUE(camp::open_camp(shop));
        return shop;
    }
    static std::shared_ptr<camp::menu_node_t> Newest() { return camp::newest_camp_menu(); }
    // Decides the command menu's row of `code`.
    static void Command(std::int32_t code) {
        const any::CAny value = any::CAny::Int64(code);
        // Passes a null item, because the menu can act on the value alone; the row need not be
        // looked up.
        Newest()->decide(nullptr, &value, inputter::state_t{}, false);
    }
    // The values of the newest menu's rows.
    static std::vector<const any::CAny*> Values() {
        std::vector<const any::CAny*> values;
        Newest()->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
            values.push_back(value);
            return true;
        });
        return values;
    }
    // The item-like rows of the newest menu.
    static std::vector<const camp::itemlike_data_t*> Rows() {
        std::vector<const camp::itemlike_data_t*> rows;
        for (const any::CAny* value : Values())
            if (const camp::row_payload_t* row = camp::row_of(value))
                rows.push_back(row->first.get());
        return rows;
    }
    // Decides the newest menu's row at `index` among all its rows.
    static void DecideRow(std::size_t index) {
        std::size_t k = 0;
        auto menu = Newest();
        widget::menu::menu_t::item_t* chosen = nullptr;
        const any::CAny* value = nullptr;
        menu->menu->for_each_row([&](const any::CAny* v, auto& item, auto*) {
            // Counts every row, headers and the organise row included, so the index must come from
            // FirstItemRow() or be counted the same way.
            if (k++ == index) {
                chosen = &item;
                value = v;
                return false;
            }
            return true;
        });
        // Catches an index past the end as well as a row without a value. A failed ASSERT leaves
        // this helper but not the test that called it.
        ASSERT_NE(value, nullptr);
        menu->decide(chosen, value, inputter::state_t{}, false);
    }
    // Decides the newest menu's row whose value is `quantity`.
    static void DecideQuantity(std::int64_t quantity) {
        // Nothing here checks that the quantity is among the rows, so a test that cares compares
        // Quantities() first.
        const any::CAny value = any::CAny::Int64(quantity);
        Newest()->decide(nullptr, &value, inputter::state_t{}, false);
    }
    // The first item-like row's index among the newest menu's rows.
    static std::size_t FirstItemRow() {
        const auto values = Values();
        for (std::size_t k = 0; k < values.size(); ++k)
            if (camp::row_of(values[k]) != nullptr) return k;
        // With no item row the result is one past the last index, which DecideRow() then reports
        // as a failure.
        return values.size();
    }
    static std::vector<std::int64_t> Quantities() {
        std::vector<std::int64_t> quantities;
        for (const any::CAny* value : Values())
            if (value != nullptr && value->kind() == any::CAny::kInt64)
                quantities.push_back(value->AsInt64());
        return quantities;
    }
};

TEST_F(TradeMenuTest, SellingFiveFromStacksOfThreeAndFourTakesTheFirstThenTwoOfTheNext) {
    Belongings().items = {Stack(kPotion, 3), Stack(kSword, 1), Stack(kPotion, 4)};
    // Replaces the entry made by Stack(), so that the sword has the owner or count field that
    // make() gives it and not a count of 1.
    Belongings().items[1] = item_t::make(info::find_unitinf(kSword).bytes(), 2);
    data::set_ivalue(kMoneyVar, 0);
    auto shop = OpenShop();
    Command(camp::command_menu_t::kShopBuys);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The row shows the count of its own stack, 3, while the quantity menu opened from it adds up
    // both stacks and offers 7.
    EXPECT_EQ(rows[0]->right_text(), "x3     10");
    EXPECT_EQ(rows[1]->right_text(), "    20") << "equipment shows no count";
    DecideRow(FirstItemRow());
    // Seven held at price 10: quantities 7 down to 1, then cancel.
    EXPECT_EQ(Quantities(), (std::vector<std::int64_t>{7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Newest()->menu->pending_cursor_row, 6) << "the cursor starts on quantity 1";
    // The five potions come from the stacks in list order: all 3 of the first, whose entry
    // disappears, then 2 of the 4 in the next, leaving 2. The sword between them moves to the
    // front, and 5 x 10 = 50 is paid.
    DecideQuantity(5);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 50);
    ASSERT_EQ(Belongings().items.size(), 2u);
    EXPECT_EQ(Belongings().items[0].id, kSword);
    EXPECT_EQ(Belongings().items[1].id, kPotion);
    EXPECT_EQ(Belongings().items[1].count_or_owner, 2);
    EXPECT_TRUE(shop->bought);
}

TEST_F(TradeMenuTest, TheBuyingQuantityMenuBoundsByHoldingsAndTheMoneyLimit) {
    struct Case {
        const char* name;
        item_t item;
        std::int32_t money;
        bool control;
        std::vector<std::int64_t> quantities;  // empty: a message row
        std::int32_t cursor;
    };
    // The money cases rest on a limit of 99,999,999. From 99,999,979 two potions at 10 reach it
    // exactly, and a third would pass it. From 99,999,990 even one would give 100,000,000, so no
    // quantity is offered. The cursor is a row index: with rows 4, 3, 2, 1, row 3 is quantity 1
    // and row 0 the largest.
    const Case cases[] = {
        {"4 held: cursor on 1", Stack(kPotion, 4), 0, false, {4, 3, 2, 1}, 3},
        {"Ctrl held: cursor on the largest", Stack(kPotion, 4), 0, true, {4, 3, 2, 1}, 0},
        {"the money limit bounds the quantity", Stack(kPotion, 4), 99'999'979, false, {2, 1}, 1},
        {"no room below the money limit: message 109",
         Stack(kPotion, 4),
         99'999'990,
         false,
         {},
         widget::menu::menu_t::kNoRow},
        {"equipment: the single confirmation row",
         item_t::make(info::find_unitinf(kSword).bytes(), 2),
         0,
         false,
         {1},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings().items = {c.item};
        data::set_ivalue(kMoneyVar, c.money);
        // 0xA2 is the left Ctrl key. It has to be set before the quantity menu opens, because the
        // starting cursor is chosen then.
        Key(0xA2, c.control);
        OpenShop();
        Command(camp::command_menu_t::kShopBuys);
        DecideRow(FirstItemRow());
        EXPECT_EQ(Quantities(), c.quantities);
        // The flag follows the quantity rows: a menu that shows just a message must leave it
        // false, including after an earlier pass set it.
        EXPECT_EQ(camp::quantity_offered(), !c.quantities.empty());
        if (!c.quantities.empty()) {
            EXPECT_EQ(Newest()->menu->pending_cursor_row, c.cursor);
        }
        // Cancel (or the message row) closes the submenu and changes nothing.
        auto submenu = Newest();
        // The message row has no value, so an empty one is passed; the cancel row carries true.
        // Both must lead back without a trade.
        if (c.quantities.empty()) {
            const any::CAny none;
            submenu->decide(nullptr, &none, inputter::state_t{}, false);
        } else {
            const any::CAny cancel = any::CAny::Bool(true);
            submenu->decide(nullptr, &cancel, inputter::state_t{}, false);
        }
        Frame();
        EXPECT_NE(Newest(), submenu);
        EXPECT_EQ(data::ivalue_at(kMoneyVar), c.money);
        // Lets go of Ctrl and closes the shop, then runs a frame, so the next pass opens its own
        // camp without the key held.
        Key(0xA2, false);
        camp::newest_camp_menu()->close();
        Frame();
    }
}

TEST_F(TradeMenuTest, ThePartyBuysAsManyAsItsMoneyAndRoomAllow) {
    // 18 of 20 entries, one stack of 7 potions: room 2 x 10 + 3 = 23; money
    // 500 at 30 a potion: at most 16.
    WriteTable("btUnit", 76, Ware(kPotion, 6, 3, /*stack=*/10) + Ware(kSword, 7, 2));
    // Seventeen swords and one potion stack make 18 entries, which leaves two free under the limit
    // of 20.
    std::vector<item_t> items(17, item_t::make(info::find_unitinf(kSword).bytes(), 2));
    items.push_back(Stack(kPotion, 7));
    Belongings().items = items;
    data::set_ivalue(kMoneyVar, 500);
    auto shop = std::make_shared<camp::shop_t>(0);
    shop->wares.push_back(info::find_unitinf(kPotion));
    ASSERT_TRUE(camp::open_camp(shop));
    Command(camp::command_menu_t::kShopSells);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->right_text(), "    7     30") << "held count and price";
    DecideRow(FirstItemRow());
    const auto quantities = Quantities();
    ASSERT_FALSE(quantities.empty());
    // The smaller bound wins: there is room for 23, but 500 / 30 rounds down to 16.
    EXPECT_EQ(quantities.front(), 16);
    DecideQuantity(3);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 410);
    // The three potions go into the open stack first, 7 + 3 = 10, which fills it without needing a
    // new entry. The price is 3 x 30 = 90, leaving 410.
    EXPECT_EQ(Belongings().items.back().count_or_owner, 10);
    EXPECT_TRUE(shop->sold);
}

TEST_F(TradeMenuTest, TheStorageExpansionIsListedForTheNextRankAndGoesOnceBought) {
    // Bits 12 and 13 of script value 17 stand for the two expansions already bought; the next one
    // is bit 14.
    data::set_ivalue(17, (1 << 12) | (1 << 13));
    data::set_ivalue(kMoneyVar, 1000);
    auto shop = std::make_shared<camp::shop_t>(0);
    shop->expansion_limit = 3;
    // The shop gets its own copy of the record because the purchase bit is written into it. The
    // ware entry points at the copied bytes, so the shared pointer in the shop has to keep them
    // alive.
    shop->expansion_ware =
        std::make_shared<std::array<std::uint8_t, info::unitinf_t::kRecordSize>>();
    std::memcpy(shop->expansion_ware->data(), info::find_unitinf(kExpansion).bytes(), 76);
    shop->wares.emplace_back(shop->expansion_ware->data());
    ASSERT_TRUE(camp::open_camp(shop));
    Command(camp::command_menu_t::kShopSells);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The table was written with mask 0, so the bit found here was put into the copy when the shop
    // listed its wares, after two earlier purchases.
    EXPECT_EQ(info::unitinf_t(shop->expansion_ware->data()).ware_mask(), 1u << 14);
    EXPECT_EQ(rows[0]->right_text(), "    2    300") << "two bought; entry 2 of the table";
    DecideRow(FirstItemRow());
    DecideQuantity(1);
    // Buying sets bit 14 beside the two old ones and takes 300 from the 1000.
    EXPECT_EQ(data::ivalue_at(17), (1 << 12) | (1 << 13) | (1 << 14));
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 700);
    ASSERT_EQ(boxes_.notices.size(), 1u);
    Frame();
    // Rank 3 reaches the table's size: the ware is no longer listed.
    Newest()->rebuild();
    // With three bits set there is no fourth price in the table, so the list has no ware left to
    // show.
    EXPECT_TRUE(Rows().empty());
}

TEST_F(TradeMenuTest, AOneTimeWareShowsHeldOnceBoughtAndThenOnlyTheFullMessage) {
    data::set_ivalue(kMoneyVar, 1000);
    OpenShop();
    Command(camp::command_menu_t::kShopSells);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->right_text(), "    0     50");
    // The potion is the first item row and the charm the one below it.
    DecideRow(FirstItemRow() + 1);
    EXPECT_EQ(Quantities(), std::vector<std::int64_t>{1});
    DecideQuantity(1);
    // The purchase is remembered as the ware's mask in script value 17, not as a belonging, and
    // the held count of 1 read below comes from that bit.
    EXPECT_EQ(data::ivalue_at(17), 0x4);
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 950);
    EXPECT_TRUE(Belongings().items.empty()) << "a one-time ware adds no item";
    Frame();
    Newest()->rebuild();
    // The rebuild replaces the rows, so the pointers fetched earlier must not be read any more.
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->right_text(), "    1     50");
    DecideRow(FirstItemRow() + 1);
    EXPECT_TRUE(Quantities().empty()) << "message 112 only";
    // The first purchase had offered a quantity; opening the menu on a ware already held must take
    // that back.
    EXPECT_FALSE(camp::quantity_offered());
}

TEST_F(TradeMenuTest, TheBuyingListPagesTenEntriesAPage) {
    struct Case {
        std::size_t entries;
        std::int32_t stored_page;
        std::int32_t pages;
        std::int32_t page;
        std::size_t rows;
    };
    // With ten entries a page, 11 entries make two pages and the second holds one row. A stored
    // page past the end is brought back to the last: 25 entries make three pages, so stored page 5
    // becomes page 2 with 5 rows. An empty list still counts as one page.
    const Case cases[] = {
        {10, 0, 1, 0, 10}, {11, 0, 2, 0, 10}, {11, 1, 2, 1, 1}, {25, 5, 3, 2, 5}, {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Belongings().items.assign(c.entries, Stack(kPotion, 1));
        // Raised from the fixture's 20, because the largest case holds 25 entries.
        Belongings().limit = 30;
        OpenShop();
        auto plugin = std::make_unique<camp::buy_plugin_t>(*System());
        // Set before the plugin is handed over, since the menu opens on the page stored at that
        // moment.
        plugin->paged_item_plugin_t::page = c.stored_page;
        ASSERT_TRUE(camp::make_itemlike_menu(*Newest(), std::move(plugin)));
        // A plain pointer into a menu the camp owns; it must not be used after the menu has
        // closed.
        auto* menu = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->page_count(), c.pages);
        EXPECT_EQ(menu->page(), c.pages == 0 ? 0 : c.page);
        EXPECT_EQ(Rows().size(), c.rows);
        // Page buttons only with two pages or more.
        EXPECT_EQ(menu->menu->button(1) != nullptr, c.pages > 1);
        EXPECT_EQ(menu->menu->button(2) != nullptr, c.pages > 1);
        if (c.entries == 0) {
            // Only the empty row, which closes the list like cancel.
            bool empty_row = false;
            for (const any::CAny* value : Values())
                empty_row = empty_row || (value != nullptr && value->kind() == any::CAny::kInt64 &&
                                          value->AsInt64() == camp::itemlike_menu_t::kEmptyRow);
            EXPECT_TRUE(empty_row);
            const any::CAny empty = any::CAny::Int64(camp::itemlike_menu_t::kEmptyRow);
            // Deciding the empty row closes the list, so the command menu is the newest again and
            // the page checks below do not apply to this case.
            menu->decide(nullptr, &empty, inputter::state_t{}, false);
            EXPECT_TRUE(Newest()->is_command_menu()) << "the list closed";
            Newest()->close();
            Frame();
            continue;
        }
        // Left from the first page wraps to the last; a held repeat stays.
        if (c.pages > 1 && c.page == 0) {
            // A held key is accepted but does not wrap, so the list stops at the first page until
            // the key is pressed anew. With 11 entries the new press goes from page 0 to page 1.
            EXPECT_TRUE(menu->request_page(-1, /*repeat=*/true));
            EXPECT_EQ(menu->page(), 0);
            EXPECT_TRUE(menu->request_page(-1, /*repeat=*/false));
            EXPECT_EQ(menu->page(), c.pages - 1);
        }
        if (c.pages == 1) {
            // With a single page there is nowhere to turn, and the request reports false.
            EXPECT_FALSE(menu->request_page(+1, false));
        }
        camp::newest_camp_menu()->close();
        Frame();
    }
}

TEST_F(TradeMenuTest, ABelongingWithoutAMasterIsPricedNothingAndCannotBeSold) {
    // Filled in by hand, because make() needs a master record and this id has none.
    item_t lost;
    lost.id = 0x02000999;  // no btUnit record
    lost.count_or_owner = 2;
    Belongings().items = {lost};
    data::set_ivalue(kMoneyVar, 100);
    OpenShop();
    Command(camp::command_menu_t::kShopBuys);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->enabled());
    // The count can still be shown without a master, but the price falls to 0 and the row is
    // disabled, which is what keeps the quantity menu from opening.
    EXPECT_EQ(rows[0]->right_text(), "x2      0");
    const auto list = Newest();
    DecideRow(FirstItemRow());
    EXPECT_EQ(Newest(), list) << "no quantity menu opens";
    EXPECT_EQ(data::ivalue_at(kMoneyVar), 100);
    EXPECT_EQ(Belongings().items.size(), 1u);
}

// The buying list with another organise policy and cannot-organise flag.
class policy_plugin_t final : public camp::buy_plugin_t {
public:
    // The two answers are fixed for the life of the plugin, so a test can combine policies and
    // flags that the shop's own lists need not produce.
    policy_plugin_t(camp::system_t& system, std::int32_t policy, bool cannot)
        : buy_plugin_t(system), policy(policy), cannot(cannot) {}
    std::int32_t organise_policy() override { return policy; }
    bool cannot_organise() override { return cannot; }

    std::int32_t policy;
    bool cannot;
};

TEST_F(TradeMenuTest, WithSortModeThreeThePolicyDecidesWhetherTheListIsSortedOnOpening) {
    struct Case {
        std::int32_t policy;
        bool cannot_organise;
        bool shift;
        bool row;
        bool sorted;
    };
    // Policy 0 sorts on opening unless organising is ruled out. Policy 1 offers the row instead,
    // and neither when it is ruled out. Policy 2 sorts even then. Holding Shift turns the sort of
    // policy 0 into the row.
    const Case cases[] = {
        {0, false, false, false, true}, {0, true, false, false, false},
        {1, false, false, true, false}, {1, true, false, false, false},
        {2, false, false, false, true}, {2, true, false, false, true},
        {0, false, true, true, false},
    };
    // The setting is shared by the whole process, so its old value is kept and put back after the
    // loop.
    const std::int32_t saved_mode = settings_values().BtlSortMode;
    settings_values().BtlSortMode = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "policy " << c.policy << " cannot "
                                          << c.cannot_organise << " shift " << c.shift);
        // 0xA0 is the left Shift key. It is read when the list opens, so it is set before the camp
        // and released after the checks.
        Key(0xA0, c.shift);
        // The sword is placed first on purpose: sorting brings the potion to the front, so the id
        // at index 0 tells whether the list was sorted.
        Belongings().items = {item_t::make(info::find_unitinf(kSword).bytes(), 2),
                              Stack(kPotion, 2)};
        OpenShop();
        ASSERT_TRUE(camp::make_itemlike_menu(
            *Newest(), std::make_unique<policy_plugin_t>(*System(), c.policy, c.cannot_organise)));
        auto* menu = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->organise_offered(), c.row);
        EXPECT_EQ(Belongings().items[0].id == kPotion, c.sorted);
        Key(0xA0, false);
        camp::newest_camp_menu()->close();
        Frame();
    }
    settings_values().BtlSortMode = saved_mode;
}

TEST_F(TradeMenuTest, InBattleTheOrganiseRowFollowsTheSortModeButModeOneNeverOffersIt) {
    struct Case {
        std::int32_t mode;
        bool shift;
        std::int32_t policy;
        bool cannot_organise;
        bool row;
        bool sorted;
    };
    // In battle, modes 0 and 1 offer the row just while Shift is held, and mode 2 offers it
    // without. Mode 3 follows the policy as it does outside battle: policy 0 sorts, policy 1
    // offers the row, policy 2 sorts even when organising is ruled out, and Shift gives the row in
    // place of the sort.
    const Case cases[] = {
        {0, false, 0, false, false, false}, {0, true, 0, false, true, false},
        {1, false, 0, false, false, false}, {1, true, 0, false, true, false},
        {2, false, 0, false, true, false},  {3, false, 0, false, false, true},
        {3, false, 1, false, true, false},  {3, true, 0, false, true, false},
        {3, false, 2, true, false, true},   {3, false, 0, true, false, false},
    };
    auto io = std::make_shared<data_testing::fake_io_t>();  // inside a battle
    const std::int32_t saved_mode = settings_values().BtlSortMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " shift " << c.shift << " policy "
                                          << c.policy << " cannot " << c.cannot_organise);
        settings_values().BtlSortMode = c.mode;
        Key(0xA0, c.shift);
        Belongings().items = {item_t::make(info::find_unitinf(kSword).bytes(), 2),
                              Stack(kPotion, 2)};
        auto shop = std::make_shared<camp::shop_t>(0);
        shop->wares.push_back(info::find_unitinf(kPotion));
        // Starts the camp with the given io instead of open_camp(), because the io is what tells
        // the menus that they run inside a battle.
        ASSERT_EQ(camp::start_camp_process(io, shop), 1);
        auto plugin = std::make_unique<policy_plugin_t>(*System(), c.policy, c.cannot_organise);
        // Taken before the move below, which leaves the unique pointer null. The menu owns the
        // plugin from then on, so this pointer is good while the list stays open.
        policy_plugin_t* pages = plugin.get();
        ASSERT_TRUE(camp::make_itemlike_menu(*Newest(), std::move(plugin)));
        auto* menu = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->organise_offered(), c.row);
        EXPECT_EQ(Belongings().items[0].id == kPotion, c.sorted);
        // Ten rows in battle, one more for the organise row, which takes the
        // cursor below the header row.
        EXPECT_EQ(pages->visible_rows(), c.row ? 11 : 10);
        if (c.row) {
            EXPECT_EQ(menu->menu->pending_cursor_row, 1);
        }
        Key(0xA0, false);
        camp::newest_camp_menu()->close();
        Frame();
    }
    settings_values().BtlSortMode = saved_mode;
}

TEST(PagedListTest, APageShowsTenRowsAndOneMoreOutsideBattleAndForTheOrganiseRow) {
    struct Case {
        bool in_battle;
        bool extra_row;
        std::int32_t rows;
    };
    // The base is ten rows; being outside battle adds one and the organise row adds another.
    // Outside battle with the organise row that gives 10 + 1 + 1 = 12.
    const Case cases[] = {
        {true, false, 10}, {false, false, 11}, {false, true, 12}, {true, true, 11}};
    for (const Case& c : cases) {
        // The row count needs neither a camp nor any tables, so the plugin is made on its own,
        // without the shop fixture.
        camp::paged_item_plugin_t pages;
        pages.extra_row = c.extra_row;
        EXPECT_EQ(pages.rows(c.in_battle), c.rows)
            << "in battle " << c.in_battle << ", extra row " << c.extra_row;
    }
}

TEST_F(TradeMenuTest, TheSortModeDecidesBetweenTheOrganiseRowAndOrganisingOnOpening) {
    struct Case {
        std::int32_t mode;
        bool shift;
        bool row;
        bool sorted;
    };
    // Outside battle, mode 0 offers the row just with Shift, mode 3 sorts at once, and modes 1 and
    // 2 offer the row without a key. Mode 7 stands for other values and behaves like 1 and 2. Mode
    // 1 is where this differs from a battle, which asks for Shift.
    const Case cases[] = {
        {0, false, false, false}, {0, true, true, false},  {1, false, true, false},
        {2, false, true, false},  {3, false, false, true}, {7, false, true, false},
    };
    const std::int32_t saved_mode = settings_values().BtlSortMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " shift " << c.shift);
        settings_values().BtlSortMode = c.mode;
        Key(0xA0, c.shift);
        Belongings().items = {item_t::make(info::find_unitinf(kSword).bytes(), 2),
                              Stack(kPotion, 2)};
        OpenShop();
        // Goes through the shop's own command, so the list runs with the plugin the shop gives it
        // rather than one with a fixed policy.
        Command(camp::command_menu_t::kShopBuys);
        auto* menu = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->organise_offered(), c.row);
        EXPECT_EQ(Belongings().items[0].id == kPotion, c.sorted);
        if (c.row) {
            // The cursor starts on the organise row; deciding it sorts.
            const any::CAny organise = any::CAny::Int64(camp::itemlike_menu_t::kOrganiseRow);
            // The list was still unsorted up to here, as the check above showed, so the potion at
            // the front is the work of this decision.
            menu->decide(nullptr, &organise, inputter::state_t{}, false);
            EXPECT_EQ(Belongings().items[0].id, kPotion);
        }
        // Shift is released and the camp closed before the next pass, which puts the sword first
        // again and opens a new list under its own mode.
        Key(0xA0, false);
        camp::newest_camp_menu()->close();
        Frame();
    }
    settings_values().BtlSortMode = saved_mode;
}

}  // namespace
}  // namespace camp_testing
