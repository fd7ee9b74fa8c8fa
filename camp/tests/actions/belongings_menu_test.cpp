// The belongings list, the action menu beside a chosen belonging and the
// appraisal list a scroll opens, in the camp and inside a battle (over a
// fake interface).
#include "camp/actions/belongings_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/system/auto_save.h"
#include "camp/actions/item_use_menus.h"
#include "camp/facilities/facilitator.h"
#include "camp/facilities/opening.h"
#include "camp/menus/command_menu.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "core/pre_shared.h"
#include "data/save/script_vars.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::belongings_menu_t;
using item_test::Unit;

// Drives the belongings list, its action menu and the appraisal list by deciding rows as a player
// would, then checks the codes offered, the stacks left, the notices shown and the calls the fake
// battle interface recorded. Each test fills the belongings before it opens a menu, and the
// fixture has by then written the unit and text tables that the items and captions come from.
// Decisions go to whichever menu is newest at that moment, so the order of the steps picks the
// menu that answers.
constexpr std::int32_t kPotion = 0x02000001;  // kind 10, used directly
constexpr std::int32_t kStone = 0x02000002;   // kind 6: only thrown in a battle
constexpr std::int32_t kScroll = 0x02000003;  // kind 10, appraisal
constexpr std::int32_t kSword = 0x02000101;   // equipment
constexpr std::int32_t kPlayer = 0x01000001;
constexpr std::int32_t kOther = 0x01000002;

class BelongingsMenuTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        // The potion and the scroll differ only in id and in the number at offset 20, where the
        // scroll carries the appraisal effect.
        WriteUnits(Unit(kPotion, 10, 10, 0x01).I32(20, 2).bytes() +
                   Unit(kStone, 6, 10, 0x01).bytes() +
                   Unit(kScroll, 10, 10, 0x01).I32(20, camp::appraise_menu_t::kEffect).bytes() +
                   Unit(kSword, 7, 0xFF, 0x00).bytes());
        // The fourth string of an entry is the text a refusal shows. Code -87 has an entry of its
        // own, so deciding it shows "Grey drop" and not the "Cannot drop" of 87; -81 has none and
        // falls back to the "Cannot use" of 81.
        WriteTexts(R"({"0": {"33": "Items", "41": "Back", "81": ["Use", "", "", "Cannot use"],
                             "82": "Equip", "83": "Unequip", "84": "Throw", "85": "Lob",
                             "86": "Roll", "87": ["Drop", "", "", "Cannot drop"],
                             "-87": ["", "", "", "Grey drop"]}})");
        // Script variable 0 names the active player, so a sword owned by kPlayer counts as worn by
        // the player.
        data::set_ivalue(0, kPlayer);
        battle::reset_saves_for_testing();
    }
    void TearDown() override {
        // The pending save belongs to the program and not to the fixture, so it is reset on both
        // sides of a test; otherwise one test's save would show up in the next.
        battle::reset_saves_for_testing();
        ItemActionsTest::TearDown();
    }
    // For equipment count_or_owner holds the wearer, not a stack size, so 0 means that nobody
    // wears the sword.
    static data::item_t Sword(std::int32_t owner, bool identified = true) {
        data::item_t sword = Item(kSword);
        sword.count_or_owner = owner;
        // Identified and unidentified are two separate flags, so one is cleared and the other set.
        if (!identified)
            sword.flags = (sword.flags & ~data::kItemIdentified) | data::kItemUnidentified;
        return sword;
    }
    // Opens the belongings from the camp, or from a battle's camp over
    // `battle`, and the action menu of item row `row`.
    void OpenActions(data_testing::fake_io_t* battle, std::size_t row = 0) {
        if (battle != nullptr) {
            // The interface is a local of the test, so the shared pointer gets a deleter that does
            // nothing.
            auto io = std::shared_ptr<data_testing::fake_io_t>(battle, [](auto*) {});
            ASSERT_FALSE(camp::make_shortcut_facility(io, 1, 0).expired());
        } else {
            ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
        }
        // The command menu opens the list, and the list's row opens the action menu; each step
        // answers only once the one before has made its menu the newest.
        Decide(camp::command_menu_t::kBelongings);
        DecideItem(row);
        ASSERT_NE(dynamic_cast<belongings_menu_t*>(Newest().get()), nullptr);
    }
};

TEST_F(BelongingsMenuTest, TheActionMenuOffersWhatThePlaceAndTheItemAllow) {
    struct case_t {
        const char* name;
        bool in_battle;
        data::item_t item;
        // A minus sign marks the grey form of a row: -87 is a drop that is shown but refused.
        // Codes() collects integer values alone, which is how the heading drops out. The throwing
        // rows stand in the order 84, 86, 85, not by number.
        std::vector<std::int64_t> codes;  // the rows after the heading
    };
    // The player has no character record here, so equipping is refused
    // (grey 82); inside a battle 41 is the menu's close button, not a row.
    const std::vector<case_t> cases = {
        {"camp, potion", false, Item(kPotion, 3), {81, 41}},
        {"camp, worn by the player", false, Sword(kPlayer), {83, 41}},
        {"camp, worn by another", false, Sword(kOther), {-82, 41}},
        {"camp, worn by nobody", false, Sword(0), {-82, 41}},
        {"camp, kind 6", false, Item(kStone, 2), {-81, 41}},
        {"battle, potion", true, Item(kPotion, 3), {81, 84, 86, 85, -87}},
        {"battle, worn by the player", true, Sword(kPlayer), {83, 84, 86, 85, -87}},
        {"battle, worn by nobody", true, Sword(0), {-82, 84, 86, 85, -87}},
        {"battle, kind 6: throws, placing and dropping only",
         true,
         Item(kStone, 2),
         {84, 86, 85, -87}},
    };
    data_testing::fake_io_t battle;
    // These answers serve the four battle cases; the camp cases pass null and run without the
    // interface.
    battle.answers = {{"is_usable_here", 1}, {"can_place", 1}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        Belongings().items = {c.item};
        OpenActions(c.in_battle ? &battle : nullptr);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Newest()->menu->button(0) != nullptr, c.in_battle) << "the close button";
        // Ends this camp so that the next case can open its own kind, plain or over the battle.
        CloseCamp();
    }
}

TEST_F(BelongingsMenuTest, ARowLowInTheListRaisesTheActionMenuSoThatItStaysOnScreen) {
    Belongings().items = {Item(kPotion, 3)};
    ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
    Decide(camp::command_menu_t::kBelongings);
    const auto list = Newest();
    // Two rows (use, back): h = 24.
    const struct {
        // The expected rises fit 24 * row / 14 with the fraction dropped and the row capped at 14.
        // Row 5 gives 120 / 14 = 8, row 7 gives 12, row 14 the full height of 24, and row 20 no
        // more than that. They are negative because a smaller y is higher on the screen.
        std::int32_t opening_row, rise;
    } cases[] = {{0, 0}, {5, -8}, {7, -12}, {14, -24}, {20, -24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening_row);
        const belongings_menu_t::data_t row(*Newest()->system, Item(kPotion, 3), 0);
        // Making the menu directly lets the opening row be 20 although the list holds a single
        // item.
        const auto menu = pre_shared::make<belongings_menu_t>(
            *System(), list->path, row, c.opening_row, camp::menu_node_t::position_t{500, 400});
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->placed.x, 500);
        EXPECT_EQ(menu->placed.y, 400 + c.rise);
        // Cancels the action menu alone: the list beneath must stay, since the next case opens
        // from its path.
        CloseNewest();
    }
}

TEST_F(BelongingsMenuTest, AResultOfZeroOrMoreWritesTheAutomaticSaveAndARefusalShowsItsText) {
    data_testing::fake_io_t battle;
    // The throw is answered with 0, the lowest result that still counts as a success.
    battle.answers = {{"can_place", 1}, {"use_item_in_battle", 0}, {"equip", -1}};
    Belongings().items = {Item(kPotion, 3)};
    OpenActions(&battle);
    // Leaves a save pending without writing it, so that a later save_pending() of false proves the
    // action itself wrote the save.
    battle::auto_save(/*write=*/false);
    Decide(84);
    EXPECT_FALSE(battle::save_pending()) << "result 0: saved";
    EXPECT_TRUE(boxes_.notices.empty());

    // The throw's save cleared the pending state, so it is set again before the refusals are
    // tried.
    battle::auto_save(/*write=*/false);
    // Decide() hands the code straight to the menu, whether or not such a row is on show.
    Decide(-81);
    EXPECT_TRUE(battle::save_pending()) << "a grey row does nothing";
    Decide(-87);
    EXPECT_EQ(boxes_.notices, (std::vector<std::string>{"Cannot use", "Grey drop"}))
        << "the negative code's refusal when the table has one, else the code's";
}

TEST_F(BelongingsMenuTest, AnAppraisalScrollIdentifiesThePickedBelongingAndIsConsumed) {
    Belongings().items = {Sword(0, /*identified=*/false), Item(kScroll, 2)};
    OpenActions(nullptr, /*row=*/1);
    Decide(belongings_menu_t::kUse);
    auto* list = dynamic_cast<camp::itemlike_menu_t*>(Newest().get());
    ASSERT_NE(list, nullptr) << "use opens the appraisal list";
    // The appraisal list and the belongings list share the menu class, so the plugin's type is
    // what tells them apart.
    ASSERT_NE(dynamic_cast<camp::appraise_menu_t::plugin_t*>(&list->plugin()), nullptr);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->enabled()) << "the unidentified sword";
    EXPECT_FALSE(rows[1]->enabled()) << "the identified scroll";

    // Another change puts an entry before the scroll: it is found by id.
    Belongings().items.insert(Belongings().items.begin() + 1, Item(kPotion, 1));
    // The scroll was chosen at index 1, which now holds the potion; going by the old index would
    // use up the potion. The sword still lies at index 0, so its row keeps its meaning.
    DecideItem(0);
    ASSERT_EQ(Belongings().items.size(), 3u);
    EXPECT_FALSE(Belongings().items[0].is_unidentified()) << "the sword is identified";
    EXPECT_EQ(Belongings().items[1].count_or_owner, 1) << "the potion untouched";
    EXPECT_EQ(Belongings().items[2].id, kScroll);
    EXPECT_EQ(Belongings().items[2].count_or_owner, 1) << "one scroll used";

    // The last scroll goes with its use, and the menus above the list close.
    Belongings().items = {Sword(0, /*identified=*/false), Item(kScroll, 1)};
    // The belongings were replaced under open menus, so the camp is closed and opened afresh to
    // work from the new list.
    CloseCamp();
    OpenActions(nullptr, /*row=*/1);
    Decide(belongings_menu_t::kUse);
    DecideItem(0);
    ASSERT_EQ(Belongings().items.size(), 1u);
    EXPECT_EQ(Belongings().items[0].id, kSword);
    // A closed menu stays the newest for as long as something still owns it, so a frame has to
    // pass before the stack is asked again.
    Frame();
    EXPECT_NE(dynamic_cast<camp::itemlike_menu_t*>(Newest().get()), nullptr);
    EXPECT_EQ(dynamic_cast<camp::appraise_menu_t::plugin_t*>(
                  &dynamic_cast<camp::itemlike_menu_t*>(Newest().get())->plugin()),
              nullptr)
        << "back on the belongings";
}

TEST_F(BelongingsMenuTest, AppraisingWithAFloorScrollConsumesTheFloorItemNotABelonging) {
    data_testing::fake_io_t battle;
    battle.answers = {{"use_from_menu", 1}};
    Belongings().items = {Item(kScroll, 2), Sword(0, /*identified=*/false)};
    auto io = std::shared_ptr<data_testing::fake_io_t>(&battle, [](auto*) {});
    ASSERT_FALSE(camp::make_shortcut_facility(io, 1, 0).expired());
    // The third member carries the floor item itself, while id and index are 0. Index 0 is also
    // where the belongings hold their two scrolls, so a mix-up of the two sources would show as a
    // count of 1.
    camp::used_item_t floor{0, 0, std::make_shared<const data::item_t>(Item(kScroll, 1))};
    ASSERT_TRUE(camp::make_itemlike_menu(
        *Newest(), std::make_unique<camp::appraise_menu_t::plugin_t>(*Newest()->system, floor)));
    DecideItem(1);
    EXPECT_EQ(Belongings().items[0].count_or_owner, 2);
    // Using up the floor item goes through use_from_menu; a use_item call would mean that a
    // belonging was spent.
    EXPECT_EQ(std::count(battle.calls.begin(), battle.calls.end(), "use_from_menu"), 1);
    EXPECT_EQ(std::count(battle.calls.begin(), battle.calls.end(), "use_item"), 0);
}

TEST_F(BelongingsMenuTest, TheThrowRowsPreviewTheirActionCarryingTheItemsUse) {
    WriteActionSkills(kPotion);
    data_testing::fake_io_t battle;
    battle.answers = {{"can_place", 1}};
    using preview_t = std::pair<std::int32_t, std::int32_t>;  // (action, carried use)
    // Code 84 previews the throw skill, 85 the placing skill and 86 the use on a target, and all
    // three carry the potion's id as the use that follows.
    const std::vector<std::pair<std::int32_t, preview_t>> cases = {
        {84, {kThrowSkill, kPotion}}, {85, {kPlaceSkill, kPotion}}, {86, {kUseOnSkill, kPotion}}};
    Belongings().items = {Item(kPotion, 3)};
    OpenActions(&battle);
    for (const auto& [code, previewed] : cases) {
        // The fake adds to this list with each preview, so it is emptied for the comparison to see
        // one row's previews alone.
        battle.previewed.clear();
        camp::menu_node_t::captions_t captions;
        const any::CAny payload = any::CAny::Int64(code);
        Newest()->row_captions(&payload, captions);
        EXPECT_EQ(battle.previewed, std::vector<preview_t>{previewed}) << code;
    }
    // Ends the camp while the interface it points to, a local of this test, still exists.
    CloseCamp();
}

}  // namespace
}  // namespace camp_testing
