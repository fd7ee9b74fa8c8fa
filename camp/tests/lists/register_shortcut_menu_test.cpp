/*
 * Exercises the menu that puts an item or a skill on a shortcut slot or takes it off again. The
 * fixture opens a camp, and the tests build the menu on top of its newest menu, then either decide
 * a command row directly or place keys and pad buttons in the faked input state and let the menu
 * read them. Results are read from the shared shortcut section, from the colours of the command
 * rows and from whichever menu is newest afterwards. Slots count from 0 in the code and from 1 on
 * the keyboard and in the viewer. The key configuration is shared by the whole process, so it is
 * reset before and after a test.
 */
#include "camp/lists/register_shortcut_menu.h"

#include <gtest/gtest.h>

#include "camp/facilities/opening.h"
#include "camp/lists/shortcut_keys.h"
#include "camp/menus/command_menu.h"
#include "camp/tests/actions/item_actions_fixture.h"
#include "camp/viewers/shortcut_viewer.h"
#include "core/pre_shared.h"
#include "data/keys/key_config.h"
#include "ui/grid_menu.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::register_shortcut_menu_t;
using item_test::Unit;

constexpr std::uint32_t kCloak = 0x02000021;  // kind 8: anyone may wear it
constexpr std::uint32_t kHerb = 0x02000101;   // kind 6: no equipment
// The tests read a command's availability from its row colour: white can be decided, grey cannot.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;

class RegisterShortcutMenuTest : public ItemActionsTest {
protected:
    void SetUp() override {
        ItemActionsTest::SetUp();
        data::reset_key_config_for_testing();
        WriteUnits(Unit(kCloak, 8).bytes() + Unit(kHerb, 6).bytes());
        // Item names are looked up by decimal id: 33554465 is kCloak, 0x02000021, and 33554689 is
        // kHerb, 0x02000101.
        WriteTexts(R"j({"0": {"41": "Cancel", "76": "Register for %s", "77": "Remove for %s",
                               "102": "(free)", "189": "Shortcuts"},
                         "1": {"10": "Misaki", "33554465": "Cloak", "33554689": "Herb"}})j");
        ASSERT_TRUE(camp::open_camp(camp::make_camp(0)));
        command_menu_path = Newest()->path;
    }
    void TearDown() override {
        ItemActionsTest::TearDown();
        data::reset_key_config_for_testing();
    }
    std::shared_ptr<register_shortcut_menu_t> Open(std::int32_t slot, std::uint32_t id) {
        camp::menu_node_t::captions_t kept;
        return pre_shared::make<register_shortcut_menu_t>(*System(), Newest()->path, slot,
                                                          data::shortcut_entry_t{id, 0}, kept);
    }
    // (payload kind, colour) of the command rows: 76 and 77.
    static std::vector<std::uint32_t> CommandColours(register_shortcut_menu_t& menu) {
        std::vector<std::uint32_t> colours;
        menu.menu->for_each_row([&](const any::CAny* value, auto& item, auto*) {
            // Rows whose payload is not a command, such as the cancel row, give no pointer here
            // and are left out, so the result lines up with the register and remove commands.
            if (value != nullptr && value->BodyValue<register_shortcut_menu_t::command_t>())
                colours.push_back(item.colours[0]);
            return true;
        });
        return colours;
    }
    // The menu is taken by value, so this copy keeps it alive while decide() runs, even when the
    // decision closes it.
    static void Press(std::shared_ptr<register_shortcut_menu_t> menu,
                      register_shortcut_menu_t::command_t command) {
        const any::CAny value = any::CAny::Body(command);
        menu->decide(nullptr, &value, inputter::state_t{}, false);
    }
    camp::path_t command_menu_path;

    void Keys(std::vector<int> now) {
        // Clearing the previous state as well makes the given keys look newly pressed, rather than
        // held since the last call. The value 0x80 marks a key as down.
        input_.keys.fill(0);
        input_.previous_keys.fill(0);
        for (const int key : now) input_.keys[key] = 0x80;
    }
};

TEST_F(RegisterShortcutMenuTest, OnlyWearableEquipmentOfTheFirstItemClassCanBeRegistered) {
    auto cloak = Open(0, kCloak);
    EXPECT_TRUE(cloak->can_register);
    // Register comes first and remove second. Slot 0 is still empty, so there is nothing to remove
    // and the second is grey.
    EXPECT_EQ(CommandColours(*cloak), (std::vector<std::uint32_t>{kWhite, kGrey}));
    auto herb = Open(0, kHerb);
    EXPECT_FALSE(herb->can_register) << "class 0x02 but no equipment";
    EXPECT_EQ(CommandColours(*herb), (std::vector<std::uint32_t>{kGrey, kGrey}));
    EXPECT_TRUE(Open(0, 0x03000001)->can_register) << "the other item classes";
    EXPECT_TRUE(Open(0, 0x10000001)->can_register) << "the common skill shortcut";
    EXPECT_FALSE(Open(0, 0x10000002)->can_register) << "a skill master record 10 does not list";
    EXPECT_FALSE(Open(0, 0)->can_register);
}

TEST_F(RegisterShortcutMenuTest, RegisteringAndRemovingWriteTheSlotAndLeaveTheOthers) {
    // The cloak already stands on slot 0, so registering it on slot 2 shows that the older
    // registration is not moved or cleared.
    data::shortcut_section()[0] = {kCloak, 0};
    auto menu = Open(2, kCloak);
    Press(menu, {register_shortcut_menu_t::kRegister, register_shortcut_menu_t::kCharacter});
    EXPECT_EQ(menu->menu, nullptr) << "closed";
    EXPECT_EQ(data::shortcut_section()[2], (data::shortcut_entry_t{kCloak, 0}));
    EXPECT_EQ(data::shortcut_section()[0], (data::shortcut_entry_t{kCloak, 0}))
        << "a thing may stand on two slots";

    // The menu works out its commands when it is built, so a new one is opened to see the slot as
    // registered. The same cloak on the same slot turns the two colours round.
    auto again = Open(2, kCloak);
    EXPECT_FALSE(again->can_register);
    EXPECT_TRUE(again->registered_here) << "only remove, where the cursor starts";
    EXPECT_EQ(CommandColours(*again), (std::vector<std::uint32_t>{kGrey, kWhite}));
    Press(again, {register_shortcut_menu_t::kRegister, register_shortcut_menu_t::kCharacter});
    EXPECT_NE(again->menu, nullptr) << "a grey command only buzzes";
    Press(again, {register_shortcut_menu_t::kRemoveAlso, register_shortcut_menu_t::kCharacter});
    // Removal writes a zero entry into the slot; the section keeps its other slots where they are.
    EXPECT_EQ(data::shortcut_section()[2], (data::shortcut_entry_t{0, 0}));
}

TEST_F(RegisterShortcutMenuTest, TheViewerPreviewsTheHighlightedCommandOnTheEditedSlot) {
    data::shortcut_section()[4] = {kHerb, 0};
    auto menu = Open(4, kCloak);
    ASSERT_NE(menu->viewer, nullptr);
    // The static cast does not check the type, so the lambda relies on the preview being a font
    // text.
    const auto line = [&](std::int32_t command) {
        auto shown =
            std::static_pointer_cast<const widget::font_text_t>(menu->viewer->preview(command));
        return std::make_pair(shown->text(), shown->colour);
    };
    // Slot 4 is shown as number 5. Both commands preview the outcome in a highlight colour, while
    // command 0 shows what the slot holds now, the herb, in black.
    EXPECT_EQ(line(register_shortcut_menu_t::kRegister),
              std::make_pair(std::string("5 Cloak"), 0xFFEB9358u));
    EXPECT_EQ(line(register_shortcut_menu_t::kRemove),
              std::make_pair(std::string("5 (free)"), 0xFFEB9358u));
    EXPECT_EQ(line(0), std::make_pair(std::string("5 Herb"), 0xFF000000u));
}

TEST_F(RegisterShortcutMenuTest, AnotherSlotsKeyMovesTheRegistrationAndTheSameKeyDoesNothing) {
    auto menu = Open(0, kCloak);
    inputter::state_t state;
    state.accept_input = true;
    // Key '1' stands for slot 0, which is already being edited, so the same menu stays on top. Key
    // '3' stands for slot 2: the first menu closes and a new one opens there with the same target.
    Keys({'1'});
    menu->input(state);
    EXPECT_EQ(Newest(), menu) << "the slot being edited";
    Keys({'3'});
    menu->input(state);
    auto moved = std::dynamic_pointer_cast<register_shortcut_menu_t>(Newest());
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, menu);
    EXPECT_EQ(menu->menu, nullptr) << "the first registration closed";
    EXPECT_EQ(moved->slot_index, 2);
    EXPECT_EQ(moved->target, (data::shortcut_entry_t{kCloak, 0}));
}

TEST_F(RegisterShortcutMenuTest, TheMenuHoldsTheLongCancelTokenOnlyWhileNoPadModifierIsDown) {
    auto menu = Open(0, kCloak);
    EXPECT_FALSE(menu->menu->grid().HoldsLongCancel()) << "dropped when built";
    inputter::state_t state;
    state.accept_input = true;
    Keys({});
    // A non-zero capture stands for a held pad modifier. While one is down, input() must leave the
    // token alone; the first call without one takes it.
    input_.capture = 1;
    menu->input(state);
    EXPECT_FALSE(menu->menu->grid().HoldsLongCancel()) << "a pad modifier is down";
    input_.capture = 0;
    menu->input(state);
    EXPECT_TRUE(menu->menu->grid().HoldsLongCancel());
    // Building drops the token, so a rebuild while the menu is open loses it until the next
    // input() call takes it again.
    menu->rebuild();
    EXPECT_FALSE(menu->menu->grid().HoldsLongCancel()) << "a rebuild drops it again";
    menu->input(state);
    EXPECT_TRUE(menu->menu->grid().HoldsLongCancel());
}

TEST_F(RegisterShortcutMenuTest, PadButtonsUnderAModifierGiveSlots) {
    // Clears the current and the previous state of pads and keys each time, so the one button set
    // below counts as a new press and nothing left from the last call can answer instead.
    const auto pressed = [&](unsigned modifier, int button) {
        input_.pads.fill(0);
        input_.previous_pads.fill(0);
        input_.keys.fill(0);
        input_.previous_keys.fill(0);
        input_.capture = modifier;
        input_.pads[static_cast<std::size_t>(button)] = 0x80;
        return camp::shortcut_key_pressed();
    };
    // Buttons 4 and 5 share a slot under either modifier. The second modifier adds five: button 2
    // gives slot 2 under the first and slot 7 under the second.
    const std::vector<std::int32_t> first = {0, 1, 2, 3, 4, 4};
    const std::vector<std::int32_t> second = {5, 6, 7, 8, 9, 9};
    for (int button = 0; button < 6; ++button) {
        EXPECT_EQ(pressed(1, button), first[static_cast<std::size_t>(button)]) << button;
        EXPECT_EQ(pressed(2, button), second[static_cast<std::size_t>(button)]) << button;
        EXPECT_EQ(pressed(3, button), -1) << "both modifiers: none";
    }
    input_.capture = 0;
}

TEST_F(RegisterShortcutMenuTest, ABelongingsShortcutKeyOpensTheRegistrationForTheFocusedRow) {
    Belongings().items = {Item(static_cast<std::int32_t>(kCloak))};
    Decide(camp::command_menu_t::kBelongings);
    auto list = std::dynamic_pointer_cast<camp::itemlike_menu_t>(Newest());
    ASSERT_NE(list, nullptr);
    // Counts the rows above the first one with an item payload; returning false ends the walk
    // there, so the count is that row's index.
    std::int32_t row = 0;
    list->menu->for_each_row([&](const any::CAny* value, auto&, auto*) {
        if (camp::row_of(value) != nullptr) return false;
        ++row;
        return true;
    });
    list->menu->pending_cursor_row = row;  // the cloak's row
    // The key carries just the slot. The target comes from the row under the cursor, which is why
    // the cursor row is set first.
    list->shortcut_key(3, inputter::state_t{});
    auto menu = std::dynamic_pointer_cast<register_shortcut_menu_t>(Newest());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->slot_index, 3);
    EXPECT_EQ(menu->target, (data::shortcut_entry_t{kCloak, 0}));
}

}  // namespace
}  // namespace camp_testing
