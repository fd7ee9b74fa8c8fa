// The item-use lists: the extra list over the modifier and appends, the
// transfer list inside a battle and the food-to-sweets list.
#include "camp/actions/item_use_menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camp/actions/belongings_menu.h"
#include "camp/facilities/facilitator.h"
#include "camp/facilities/opening.h"
#include "camp/menus/command_menu.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;
using data_test::Record;
using item_test::Unit;

// Checks which belongings the extra, transfer and food-to-sweets lists let the player choose, and
// what choosing one does to the target, the scroll and the storage. The two modifier tests reach
// their list through the command menu and the action menu; the others lay the list directly over
// the newest menu. Decisions take two routes: DecideItem() goes through the menu, while
// RowDecide() asks the row itself and so also reaches rows that are not enabled.
constexpr std::int32_t kSword = 0x02000101;     // equipment, kind 7
constexpr std::int32_t kRaise = 0x02000301;     // +3 on kind 7 (effect kind 4)
constexpr std::int32_t kLower = 0x02000302;     // -2 on kind 7 (effect kind 4)
constexpr std::int32_t kTransfer = 0x02000303;  // effect kind 6
constexpr std::int32_t kHerb = 0x02000001;
constexpr std::int32_t kCake = 0x21000060;  // the one food
constexpr std::int32_t kPlayer = 0x01000001;

// A battle's interface that records the index and target of each use.
class using_io_t : public data_testing::fake_io_t {
public:
    // Notes the use and then passes it on, so the answer a test has set for use_item still decides
    // the result. A use without an after item is noted with target 0.
    std::int32_t use_item(std::int32_t index, const state_t& state, const item_t* before,
                          const item_t* after) override {
        used.push_back({index, after != nullptr ? after->id : 0});
        return fake_io_t::use_item(index, state, before, after);
    }
    struct use_t {
        std::int32_t index, target;
        // Lets a test compare the whole record of uses with an expected vector.
        bool operator==(const use_t&) const = default;
    };
    std::vector<use_t> used;
};

class ItemUseMenusTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        WriteUnits(Unit(kHerb, 10, 10, 0x01).I32(20, 2).bytes() +
                   Unit(kSword, 7, 0xFF, 0x01).bytes() +
                   Unit(kRaise, 10, 10, 0x01).I32(20, camp::extra_menu_t::kCampEffect).bytes() +
                   Unit(kLower, 10, 10, 0x01).I32(20, camp::extra_menu_t::kCampEffect).bytes() +
                   Unit(kTransfer, 10, 10, 0x01).I32(20, camp::transfer_menu_t::kEffect).bytes() +
                   Unit(kCake, 10, 10, 0x01).bytes());
        // An item's effect lies in the skill record that bears the item's own id. Both records
        // name kind 7, the sword's kind, and differ in the amount, +3 or -2.
        WriteSkills(Effect(kRaise, 14, 7, 3) + Effect(kLower, 14, 7, -2));
        WriteTexts(R"({"0": {"171": "Storage full", "172": "Cannot send", "222": "Sent: "}})");
        data::set_ivalue(0, kPlayer);
    }
    static std::string Effect(std::int32_t id, std::int32_t type, std::int32_t kind,
                              std::int32_t amount) {
        return Record(88).I32(0, id).I32(28, type).I32(32, kind).I32(36, amount).bytes();
    }
    // The modifier is signed but its field is not: -99 is stored as 4294967197, and modifier()
    // reads it back as -99.
    static data::item_t Sword(std::int32_t modifier) {
        data::item_t sword = Item(kSword);
        sword.extra = static_cast<std::uint32_t>(modifier);
        return sword;
    }
    // Opens the used belonging's item-use list from its action menu.
    void UseFromBelongings(std::size_t row) {
        // Three decisions on whichever menu is newest: the command menu, the belongings list, then
        // the action menu, whose use row opens the item-use list.
        Decide(camp::command_menu_t::kBelongings);
        DecideItem(row);
        Decide(camp::belongings_menu_t::kUse);
    }
};

TEST_F(ItemUseMenusTest, AModifierScrollIsChoosableBelowTheLimitAndPreviewsTheRise) {
    // L is 99 without a configuration.
    Belongings().items = {Item(kRaise, 2), Sword(99), Sword(98), Sword(10), Item(kHerb, 1)};
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    UseFromBelongings(0);
    const auto rows = Rows();
    // Belongings that cannot be chosen get a row too, so row n here is belonging n, the scroll
    // itself being row 0.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows[1]->enabled()) << "+L: no room";
    EXPECT_TRUE(rows[2]->enabled());
    EXPECT_TRUE(rows[3]->enabled());
    EXPECT_FALSE(rows[4]->enabled()) << "not of the effect's kind";
    std::int32_t mode = 0;
    // The preview reports the rise with its sign turned. From 98 there is room for 1 of the 3,
    // which gives -1; from 10 the whole 3 fits, which gives -3.
    rows[2]->preview_mode(&mode);
    EXPECT_EQ(mode, -1) << "98 + 3 stops at 99";
    rows[3]->preview_mode(&mode);
    EXPECT_EQ(mode, -3);

    // The sword goes from 10 to 13, and the stack of two scrolls drops to one.
    DecideItem(3);
    EXPECT_EQ(Belongings().items[3].modifier(), 13);
    EXPECT_EQ(Belongings().items[0].count_or_owner, 1) << "one scroll used";
}

TEST_F(ItemUseMenusTest, ALoweringScrollIsUsedOnlyWhenTheModifierMoved) {
    Belongings().items = {Item(kLower, 2), Sword(5), Sword(-99)};
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    UseFromBelongings(0);
    // The amount is -2, so 5 becomes 3 and one of the two scrolls is spent.
    DecideItem(1);
    EXPECT_EQ(Belongings().items[1].modifier(), 3);
    EXPECT_EQ(Belongings().items[0].count_or_owner, 1);

    UseFromBelongings(0);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[2]->enabled()) << "already at -L";
    // The row is disabled, so its own decide is called directly. It must refuse by itself, leaving
    // both the modifier and the last scroll as they were.
    EXPECT_EQ(RowDecide(2), camp::result::kNothing);
    EXPECT_EQ(Belongings().items[2].modifier(), -99);
    EXPECT_EQ(Belongings().items[0].count_or_owner, 1) << "nothing changed: the scroll stays";
}

TEST_F(ItemUseMenusTest, ATransferScrollSendsItsTargetAndTheRightScrollGoes) {
    using_io_t battle;
    battle.answers = {{"use_item", 1}};
    auto io = std::shared_ptr<using_io_t>(&battle, [](auto*) {});
    // Leaves room in the storage, so that the rows here depend on the scroll and its target alone.
    Storage().limit = 10;
    ASSERT_FALSE(camp::make_shortcut_facility(io, 1, 0).expired());
    // Each list opens over the one before.
    auto open = [&](std::int32_t used_index) {
        // The index is the scroll's place in the belongings, and the null says that it does not
        // come from the floor.
        camp::used_item_t used{kTransfer, used_index, nullptr};
        ASSERT_TRUE(camp::make_itemlike_menu(
            *Newest(), std::make_unique<camp::transfer_menu_t::plugin_t>(*Newest()->system, used)));
    };

    Belongings().items = {Item(kTransfer, 1), Item(kHerb, 2)};
    open(0);
    auto rows = Rows();
    // With a stack of one, row 0 would be both the thing sent and the thing used up.
    EXPECT_FALSE(rows[0]->enabled()) << "a single scroll cannot send itself";
    EXPECT_TRUE(rows[1]->enabled());

    Belongings().items = {Item(kTransfer, 3), Item(kHerb, 2)};
    open(0);
    EXPECT_TRUE(Rows()[0]->enabled()) << "a stack of three can";

    // The herb before the scroll leaves the list whole: the scroll's index
    // drops from 2 to 1.
    Belongings().items = {Item(kSword, 1), Item(kHerb, 1), Item(kTransfer, 2)};
    open(2);
    DecideItem(1);
    ASSERT_EQ(Storage().items.size(), 1u);
    EXPECT_EQ(Storage().items[0].id, kHerb);
    // The use is reported with the scroll's new index and the item sent. After the herb has left,
    // the belongings have two entries, so the old index 2 would lie past the end.
    EXPECT_EQ(battle.used, (std::vector<using_io_t::use_t>{{1, kHerb}}));
}

TEST_F(ItemUseMenusTest, AFullStorageClosesTheMenusAndASealedPieceIsRefused) {
    using_io_t battle;
    auto io = std::shared_ptr<using_io_t>(&battle, [](auto*) {});
    ASSERT_FALSE(camp::make_shortcut_facility(io, 1, 0).expired());
    data::item_t sealed = Item(kSword);
    sealed.count_or_owner = kPlayer;
    sealed.flags |= data::kItemSealed;
    Belongings().items = {Item(kTransfer, 2), Item(kHerb, 1), sealed};
    // A limit of 1 with one piece already stored makes the storage full.
    Storage().limit = 1;
    Storage().items = {Item(kSword)};
    camp::used_item_t used{kTransfer, 0, nullptr};
    ASSERT_TRUE(camp::make_itemlike_menu(
        *Newest(), std::make_unique<camp::transfer_menu_t::plugin_t>(*Newest()->system, used)));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The lack of room is found out when the row is decided, not when the list is drawn up.
    EXPECT_TRUE(rows[1]->enabled()) << "a full storage still lets the row be chosen";
    EXPECT_FALSE(rows[2]->enabled());
    // The sealed piece is refused with kNothing, the full storage with kCloseAll. The rows are
    // asked in this order, which is also the order of the two notices checked below.
    EXPECT_EQ(RowDecide(2), camp::result::kNothing);
    EXPECT_EQ(RowDecide(1), camp::result::kCloseAll);
    EXPECT_EQ(battle.notices, (std::vector<std::string>{"Cannot send", "Storage full"}));
    EXPECT_EQ(Belongings().items.size(), 3u) << "nothing moved";
    EXPECT_TRUE(battle.used.empty()) << "nothing used";
}

TEST_F(ItemUseMenusTest, FoodToSweetsOffersOnlyTheFoodItem) {
    Belongings().items = {Item(kHerb, 2), Item(kCake, 1), Item(kSword)};
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    ASSERT_TRUE(camp::make_itemlike_menu(
        *Newest(), std::make_unique<camp::food2sweets_menu_t::plugin_t>(
                       *System(), camp::food2sweets_menu_t::kSkill, info::skillinf_t())));
    std::vector<bool> enabled;
    for (const auto* row : Rows()) enabled.push_back(row->enabled());
    // The herb is of the same kind as the cake and is still refused, so the kind alone does not
    // make a row choosable.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace camp_testing
