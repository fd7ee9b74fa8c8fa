// The floor-object menu of a battle's camp (over a fake interface): its
// rows for an item or another object, the player switch and what a
// decide does.
#include "camp/actions/lower_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/system/auto_save.h"
#include "camp/facilities/opening.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "core/pre_shared.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::lower_menu_t;
using item_test::Unit;

// Opens the floor-object menu with floor lists made by the test and checks its rows, its
// rebuilding on a player switch, the automatic save and the previews. The fixture opens a battle's
// camp over a fake interface first, because the menu takes its system and path from the newest
// menu. The tests steer the outcome through the fake's answers and read back what it recorded.
constexpr std::int32_t kHerb = 0x02000001;   // kind 10
constexpr std::int32_t kStone = 0x02000002;  // kind 6
constexpr std::int32_t kSword = 0x02000101;  // equipment
constexpr std::int32_t kTrapKind = 0x03000001;

class LowerMenuTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        WriteUnits(Unit(kHerb, 10, 10, 0x01).bytes() + Unit(kStone, 6, 10, 0x01).bytes() +
                   Unit(kSword, 7, 0xFF, 0x01).bytes());
        // Table 1 names floor objects by their kind in decimal: 50331649 is 0x03000001, the trap
        // used here.
        WriteTexts(R"({"0": {"81": ["Use", "", "", "Cannot use"], "93": "Step on"},
                       "1": {"50331649": "Spike trap"}})");
        battle::reset_saves_for_testing();
        // The interface is a member of the fixture, so the shared pointer must not delete it.
        io_ = std::shared_ptr<data_testing::fake_io_t>(&battle_, [](auto*) {});
        ASSERT_FALSE(camp::make_shortcut_facility(io_, 1, 0).expired());
    }
    void TearDown() override {
        battle::reset_saves_for_testing();
        ItemActionsTest::TearDown();
    }
    // The menu is handed the address of the lists, so the caller has to keep them alive at least
    // until it is made.
    std::shared_ptr<lower_menu_t> Open(const lower_menu_t::floor_lists_t& lists) {
        auto menu = pre_shared::make<lower_menu_t>(*Newest()->system, Newest()->path, &lists);
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    // The heading and the rows' values; "x" stands for the close button.
    static std::vector<std::string> Shown(lower_menu_t& menu) {
        std::vector<std::string> shown;
        menu.menu->for_each_row([&](const any::CAny* value, auto& item, auto*) {
            // A row with an integer value is shown as that number and one without as its text,
            // which is how the heading gets into the result.
            shown.push_back(value != nullptr && value->kind() == any::CAny::kInt64
                                ? std::to_string(value->AsInt64())
                                : item.text);
            return true;
        });
        if (menu.menu->button(0) != nullptr) shown.push_back("x");
        return shown;
    }

    data_testing::fake_io_t battle_;
    std::shared_ptr<data_testing::fake_io_t> io_;
    // The floor list is given this array itself and not a copy, so it lives in the fixture, beyond
    // the menus opened on it. The first number is the object's kind.
    std::int32_t trap_[2] = {kTrapKind, 0};
};

TEST_F(LowerMenuTest, TheRowsFollowWhatLiesUnderThePlayer) {
    battle_.answers = {
        {"can_use_floor_item", 1}, {"can_throw_floor_item", 1}, {"can_act_on_object", 1}};
    struct case_t {
        const char* name;
        std::vector<data::item_t> items;
        bool trap;
        // The heading comes first, then the codes with grey ones negative, and the close button
        // last. With an item and a trap together the item's rows win, and 93, the step onto the
        // trap, is absent.
        std::vector<std::string> shown;
    };
    const std::vector<case_t> cases = {
        {"a trap only", {}, true, {"  Spike trap", "93", "x"}},
        {"an item and a trap: the item",
         {Item(kHerb, 2)},
         true,
         {"", "81", "84", "86", "85", "-88", "-89", "x"}},
        {"equipment", {Item(kSword)}, false, {"", "-82", "84", "86", "85", "-88", "-89", "x"}},
        {"kind 6: no use", {Item(kStone, 1)}, false, {"", "84", "86", "85", "-88", "-89", "x"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        lower_menu_t::floor_lists_t lists;
        lists.first = c.items;
        if (c.trap) lists.second.push_back(trap_);
        auto menu = Open(lists);
        std::vector<std::string> shown = Shown(*menu);
        // Blanks the item's heading so that the cases need not spell it out; a trap's heading
        // stays and is compared in full.
        if (!c.items.empty() && !shown.empty()) shown[0] = "";  // the item's label
        EXPECT_EQ(shown, c.shown);
        CloseNewest();
    }
}

TEST_F(LowerMenuTest, ASwitchOfThePlayerRebuildsOnlyForEquipment) {
    for (const bool equipment : {true, false}) {
        SCOPED_TRACE(equipment);
        lower_menu_t::floor_lists_t lists;
        lists.first = {equipment ? Item(kSword) : Item(kHerb, 1)};
        auto menu = Open(lists);
        const auto before = menu->menu;
        // A sword has an equip row where the herb has its use row, and whether equipping is
        // offered depends on the player. The herb's rows have no such tie, so its widget must stay
        // the same one.
        menu->on_switch_player(0x01000002);
        EXPECT_EQ(menu->menu != before, equipment) << "a new widget only when rebuilt";
        CloseNewest();
    }
}

TEST_F(LowerMenuTest, ASuccessfulActionSavesAndARefusedOneShowsItsText) {
    battle_.answers = {{"can_use_floor_item", 1}, {"use_from_menu", 0}, {"act_on_object", -1}};
    lower_menu_t::floor_lists_t lists;
    lists.first = {Item(kHerb, 1)};
    auto menu = Open(lists);
    // Puts a save in the pending state without writing it, so the check after the decision can
    // tell whether the use wrote it.
    battle::auto_save(/*write=*/false);
    Decide(lower_menu_t::kUse);
    EXPECT_FALSE(battle::save_pending());
    EXPECT_TRUE(boxes_.notices.empty());
    CloseNewest();

    // Nothing but the answer changes between the two halves: 0 is a success and saves, -1 is a
    // refusal and shows the fourth string of text 81.
    battle_.answers["use_from_menu"] = -1;
    menu = Open(lists);
    battle::auto_save(/*write=*/false);
    Decide(lower_menu_t::kUse);
    EXPECT_TRUE(battle::save_pending()) << "-1: no save";
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"Cannot use"});
}

TEST_F(LowerMenuTest, UseAndThrowRowsPreviewWhereTheItemsActionReaches) {
    WriteActionSkills(kHerb);
    data::item_t unknown = Item(kHerb, 2);
    // The two identification flags are separate bits, so both have to change to make the herb
    // unknown.
    unknown.flags = (unknown.flags & ~data::kItemIdentified) | data::kItemUnidentified;
    using preview_t = std::pair<std::int32_t, std::int32_t>;  // (action, carried use)
    struct case_t {
        const char* name;
        data::item_t item;
        std::int32_t code;
        // An item's own use is previewed as the action itself and carries 0, while a throw carries
        // the item's id as the second number. For an unknown herb the throw still shows but
        // carries 0, so its effect is not given away.
        std::vector<preview_t> previewed;
    };
    const std::vector<case_t> cases = {
        {"used: its own use", Item(kHerb, 2), lower_menu_t::kUse, {{kHerb, 0}}},
        {"thrown, carrying its use", Item(kHerb, 2), 84, {{kThrowSkill, kHerb}}},
        {"placed", Item(kHerb, 2), 85, {{kPlaceSkill, kHerb}}},
        {"used on a target", Item(kHerb, 2), 86, {{kUseOnSkill, kHerb}}},
        {"equipment thrown carries nothing", Item(kSword), 84, {{kThrowSkill, 0}}},
        {"an unknown item's use is not shown", unknown, lower_menu_t::kUse, {}},
        {"an unknown item thrown carries nothing", unknown, 84, {{kThrowSkill, 0}}},
        {"picking up previews nothing", Item(kHerb, 2), lower_menu_t::kPickUp, {}},
    };
    // The fake hands this pointer out as the display of its previews. It is recognised by
    // identity, so the 7 has no meaning.
    const auto marker = std::make_shared<int>(7);
    battle_.preview.display = marker;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        lower_menu_t::floor_lists_t lists;
        lists.first = {c.item};
        auto menu = Open(lists);
        // Emptied after the menu has opened, so that previews made while opening do not count.
        battle_.previewed.clear();
        lower_menu_t::captions_t captions;
        const any::CAny payload = any::CAny::Int64(c.code);
        menu->row_captions(&payload, captions);
        EXPECT_EQ(battle_.previewed, c.previewed);
        // Each preview must put its display among the captions once: the thrown herb gives 1,
        // picking up gives 0.
        EXPECT_EQ(std::count(captions.begin(), captions.end(), marker),
                  static_cast<std::ptrdiff_t>(c.previewed.size()));
        CloseNewest();
    }
}

}  // namespace
}  // namespace camp_testing
