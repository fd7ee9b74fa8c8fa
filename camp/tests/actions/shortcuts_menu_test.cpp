/*
 * Fills the ten-slot shortcut table, the belongings and a fake battle interface, opens the
 * shortcut list through its facility, and checks the rows it builds: their labels, whether they
 * are enabled, what deciding one returns and what focusing one previews. The interface answers
 * from a map keyed by operation name, so a test steers a row by setting answers, mostly before the
 * list opens. The table and the belongings are shared data reached through accessors, so they have
 * to be filled before Open. Loops that open several lists drop the camp body and reset the system
 * between cases.
 */
#include "camp/actions/shortcuts_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camp/facilities/opening.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "data/tests/fake_io.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::shortcuts_menu_t;
using item_test::Unit;

constexpr std::int32_t kCloak = 0x02000021;   // kind 8: equipment
constexpr std::int32_t kHerb = 0x02000101;    // kind 6: stacks
constexpr std::int32_t kScroll = 0x02000103;  // kind 10, subtype set per test
constexpr std::int32_t kNoRecord = 0x02000999;
constexpr std::int32_t kMain = shortcuts_menu_t::kShortcutCharacter;

// A battle's interface with the player and the item checks a test sets.
class player_io_t final : public data_testing::fake_io_t {
public:
    // Falls back to the main character, so a test that sets no player sees the slots' real
    // contents.
    std::int32_t player_id() override { return Answer("player_id", kMain); }
    std::int32_t count_usable(std::int32_t) override { return Answer("count_usable", 0); }
    bool can_equip(std::int32_t, bool) override { return Answer("can_equip", 0) != 0; }
    bool can_unequip(std::int32_t, bool) override { return Answer("can_unequip", 0) != 0; }

private:
    // Logs the name before looking it up, so calls also holds operations that had no answer set.
    // The fallback 0 makes each check above say no until a test says otherwise.
    std::int32_t Answer(const char* name, std::int32_t fallback) {
        calls.emplace_back(name);
        const auto found = answers.find(name);
        return found != answers.end() ? found->second : fallback;
    }
};

class ShortcutsMenuTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        WriteUnits(Unit(kCloak, 8).bytes() + Unit(kHerb, 6, 0, 0).I32(28, 9).bytes() +
                   Unit(kScroll, 10).I32(20, 1).bytes());
        // The keys of group 1 are unit and skill ids in decimal: 33554465 is 0x02000021 (kCloak),
        // 33554689 is 0x02000101 (kHerb) and 268435457 is 0x10000001, the common skill shortcut.
        WriteTexts(R"j({"0": {"48": "Shortcuts", "102": "(free)"},
                         "1": {"33554465": "Cloak", "33554689": "Herb",
                               "268435457": "Any skill"}})j");
    }
    void Slot(std::size_t slot, std::uint32_t id, std::int32_t param = 0) {
        // The table stores the parameter unsigned, so -2 goes in as 0xFFFFFFFE, and the label
        // "Cloak -2" below shows that the list reads it back as signed.
        data::shortcut_section()[slot] = {id, static_cast<std::uint32_t>(param)};
    }
    void Open(std::int32_t initial_row = 0) {
        // A live handle means that the facility opened. The second check makes sure the newest
        // menu is driven by the shortcut plugin. A failed ASSERT returns from Open only, not from
        // the test that called it.
        ASSERT_FALSE(camp::make_shortcut_facility(io, 10, initial_row).expired());
        ASSERT_NE(dynamic_cast<shortcuts_menu_t::plugin_t*>(
                      &std::dynamic_pointer_cast<camp::itemlike_menu_t>(Newest())->plugin()),
                  nullptr);
    }
    // Labels come in slot order and start with the slot's digit, which is (slot + 1) modulo 10:
    // slot 6 shows 7 and slot 9 shows 0.
    static std::vector<std::string> Labels() {
        std::vector<std::string> labels;
        for (const camp::itemlike_data_t* row : Rows()) labels.push_back(row->label());
        return labels;
    }

    std::shared_ptr<player_io_t> io = std::make_shared<player_io_t>();
};

TEST_F(ShortcutsMenuTest, AnotherPlayerSeesTenFreeSlotsWhateverTheTableHolds) {
    Slot(0, kCloak);
    io->answers["player_id"] = 20;
    Open();
    EXPECT_EQ(Labels(),
              (std::vector<std::string>{
                  "1 {00}(free)", "2 {00}(free)", "3 {00}(free)", "4 {00}(free)", "5 {00}(free)",
                  "6 {00}(free)", "7 {00}(free)", "8 {00}(free)", "9 {00}(free)", "0 {00}(free)"}));
    for (const camp::itemlike_data_t* row : Rows()) EXPECT_FALSE(row->enabled());

    // Switching to the main character rebuilds the rows from the table.
    io->answers["player_id"] = kMain;
    System()->notify_switch_player(kMain);
    EXPECT_EQ(Labels()[0], "1 {00}Cloak");
}

TEST_F(ShortcutsMenuTest, EachSlotShowsWhatItHolds) {
    Belongings().items = {Item(kHerb, 3), Item(kHerb, 1), Item(kCloak)};
    // The parameter of an equipment slot must equal this value for the slot to count as held. The
    // one cloak therefore matches slot 6 (5) but not slots 1 (3), 2 (-2) or 9 (0).
    Belongings().items[2].extra = 5;
    Slot(1, kCloak, 3);   // not held with +3
    Slot(2, kCloak, -2);  // nor with -2
    Slot(3, kNoRecord);   // no master record
    Slot(4, kHerb);       // the smallest identified stack
    Slot(5, 0x10000001);  // the common skill shortcut, no such skill known
    Slot(6, kCloak, 5);   // held
    Slot(9, kCloak, 0);   // not held with 0
    Open();
    const std::vector<std::string> labels = Labels();
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0], "1 {00}(free)");
    // Equipment that is not held keeps its name and the wanted bonus with its sign. A bonus of 0
    // adds nothing, as slot 9 shows, while an id with no master record reads as free.
    EXPECT_EQ(labels[1], "2 {00}Cloak +3");
    EXPECT_EQ(labels[2], "3 {00}Cloak -2");
    EXPECT_EQ(labels[3], "4 {00}(free)");
    EXPECT_EQ(labels[5], "6 {00}Any skill") << "the digit stays the slot's";
    EXPECT_EQ(labels[9], "0 {00}Cloak");
    const auto* herb = dynamic_cast<const shortcuts_menu_t::have_data_t*>(Rows()[4]);
    ASSERT_NE(herb, nullptr);
    // The index is the position in the belongings: entry 0 is the stack of three, entry 1 the
    // stack of one.
    EXPECT_EQ(herb->index, 1) << "the stack of one";
    EXPECT_NE(dynamic_cast<const shortcuts_menu_t::have_data_t*>(Rows()[6]), nullptr);
    EXPECT_FALSE(Rows()[5]->enabled());
}

TEST_F(ShortcutsMenuTest, AHeldItemIsUsedAsItsKindOfUseSays) {
    struct case_t {
        const char* name;
        std::int32_t id;
        std::int32_t owner;
        std::map<std::string, std::int32_t> answers;
        std::int32_t kind;
    };
    // The order of the checks shows in cases that set two answers. Unworn equipment that can be
    // both worn and placed is worn (6). A usable count of -1 gives 1 even though the item can be
    // placed, while a count of 0 goes on to the placing kinds, where throwing (8) and use on a
    // target (10) come before plain placing (9).
    const std::vector<case_t> cases = {
        {"worn by the player, can be taken off", kCloak, kMain, {{"can_unequip", 1}}, 7},
        {"unworn, can be worn", kCloak, 0, {{"can_equip", 1}, {"can_place", 1}}, 6},
        {"cannot be used now", kHerb, 0, {{"count_usable", -1}, {"can_place", 1}}, 1},
        {"usable", kHerb, 0, {{"count_usable", 1}}, 5},
        {"an appraisal list", kScroll, 0, {{"count_usable", 1}}, 2},
        {"cannot be placed", kHerb, 0, {}, 1},
        {"thrown", kHerb, 0, {{"can_place", 1}, {"can_throw", 1}}, 8},
        {"used on a target", kHerb, 0, {{"can_place", 1}, {"can_use_on", 1}}, 10},
        {"placed", kHerb, 0, {{"can_place", 1}}, 9},
    };
    for (const case_t& test : cases) {
        data::item_t item = Item(test.id, 2);
        // The field holds a stack's count or, for equipment, its wearer, with 0 for unworn.
        // Without this line the cloak would keep the 2 from Item as its owner.
        if (item.is_equipment()) item.count_or_owner = test.owner;
        Belongings().items = {item};
        Slot(0, static_cast<std::uint32_t>(test.id));
        // The whole map is replaced, so no answer of the case before remains and player_id falls
        // back to the main character.
        io->answers = test.answers;
        Open();
        const auto* row = dynamic_cast<const shortcuts_menu_t::have_data_t*>(Rows()[0]);
        ASSERT_NE(row, nullptr) << test.name;
        EXPECT_EQ(row->kind(), test.kind) << test.name;
        EXPECT_EQ(row->enabled(), test.kind != 1) << test.name;
        camp::drop_camp_body();
        camp::current_system().reset();
    }
}

TEST_F(ShortcutsMenuTest, AnInertItemIsEnabledButOnlyBuzzesAndAUseClosesTheChain) {
    // Rewrites the scroll with subtype 2 in place of the 1 from SetUp, which turns it from an
    // appraisal list into the inert item this test needs.
    WriteUnits(Unit(kScroll, 10).I32(20, 2).bytes() + Unit(kHerb, 6).bytes());
    Belongings().items = {Item(kScroll), Item(kHerb)};
    Slot(0, kScroll);
    Slot(1, kHerb);
    io->answers = {{"count_usable", 1}};
    Open();
    EXPECT_TRUE(Rows()[0]->enabled());
    EXPECT_EQ(RowDecide(0), -1);
    EXPECT_EQ(std::count(io->calls.begin(), io->calls.end(), "use_item"), 0);

    // Set after the rows were built, because the answer matters only once the row is decided.
    io->answers["use_item"] = 1;
    EXPECT_EQ(RowDecide(1), camp::result::kCloseAll);
}

TEST_F(ShortcutsMenuTest, InTheCampOnlyItemRowsCanBeUsed) {
    Belongings().items = {Item(kHerb, 2)};
    Slot(0, kHerb);
    Slot(1, 0x10000002);
    Slot(2, 0x12000001);
    io->answers = {{"count_usable", 1}};
    Open();
    EXPECT_TRUE(Rows()[0]->enabled());
    EXPECT_FALSE(Rows()[1]->enabled()) << "a skill the player does not have";
    EXPECT_FALSE(Rows()[2]->enabled()) << "a devil skill no companion unlocks";
}

TEST_F(ShortcutsMenuTest, AHeldItemPreviewsTheTargetsOfItsUseOrOfItsThrow) {
    WriteActionSkills(kHerb);
    struct case_t {
        const char* name;
        std::int32_t id;
        std::map<std::string, std::int32_t> answers;
        const char* asked;                                // the interface operation
        std::pair<std::int32_t, std::int32_t> previewed;  // (use, carried use)
    };
    const std::vector<case_t> cases = {
        {"used: its own use", kHerb, {{"count_usable", 1}}, "targets", {kHerb, 0}},
        {"thrown, carrying its use",
         kHerb,
         {{"can_place", 1}, {"can_throw", 1}},
         "targets_for",
         {kThrowSkill, kHerb}},
        {"placed", kHerb, {{"can_place", 1}}, "targets_for", {kPlaceSkill, kHerb}},
        {"used on a target",
         kHerb,
         {{"can_place", 1}, {"can_use_on", 1}},
         "targets_for",
         {kUseOnSkill, kHerb}},
        {"equipment thrown carries nothing",
         kCloak,
         {{"can_place", 1}, {"can_throw", 1}},
         "targets_for",
         {kThrowSkill, 0}},
    };
    // Only the pointer's identity matters: finding this same pointer in the focus list proves that
    // the preview's display was handed on.
    const auto marker = std::make_shared<int>(7);
    io->preview.display = marker;
    for (const case_t& test : cases) {
        Belongings().items = {Item(test.id, 2)};
        Slot(0, static_cast<std::uint32_t>(test.id));
        io->answers = test.answers;
        Open();
        // Opening the list may already have asked the interface something, so both logs are
        // cleared to leave just what the focus asks.
        io->previewed.clear();
        io->calls.clear();
        camp::focus_list_t focus;
        Rows()[0]->focus(focus);
        EXPECT_NE(std::find(focus.begin(), focus.end(), marker), focus.end()) << test.name;
        EXPECT_EQ(io->previewed,
                  (std::vector<std::pair<std::int32_t, std::int32_t>>{test.previewed}))
            << test.name;
        EXPECT_NE(std::find(io->calls.begin(), io->calls.end(), test.asked), io->calls.end())
            << test.name;
        camp::drop_camp_body();
        camp::current_system().reset();
    }
}

TEST_F(ShortcutsMenuTest, WhatAnAppraisalOpenedFromTheListDoesClosesTheWholeChain) {
    data::item_t unknown = Item(kCloak);
    // Both bits have to change: the identified one is cleared and the unidentified one set, so the
    // cloak is something to appraise.
    unknown.flags = (unknown.flags & ~data::kItemIdentified) | data::kItemUnidentified;
    Belongings().items = {Item(kScroll, 2), unknown};
    Slot(0, kScroll);
    io->answers = {{"count_usable", 1}};
    Open();
    // The pointers to both menus are kept so that their menu fields can still be read after the
    // chain has closed.
    const auto list = Newest();
    DecideItem(0);
    const auto appraisal = Newest();
    ASSERT_NE(appraisal, list) << "the appraisal list opened over the shortcut list";

    io->answers["use_item"] = camp::result::kNothing;
    DecideItem(1);
    EXPECT_EQ(Newest(), appraisal) << "nothing done: the appraisal stays";

    // The same row is decided twice. The first result has to leave the appraisal open, or the
    // second decision would have no list to act on.
    io->answers["use_item"] = camp::result::kRebuild;
    DecideItem(1);
    EXPECT_EQ(appraisal->menu, nullptr);
    EXPECT_EQ(list->menu, nullptr) << "a rebuild became the close of the whole chain";
}

}  // namespace
}  // namespace camp_testing
