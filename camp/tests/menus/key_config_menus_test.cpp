/*
 * Covers the list of bindable actions, the node that captures a new key or button, and the
 * restoring of defaults. Tests write held keys into the shared input arrays and advance the node
 * one step at a time; a binding is then read back from the key configuration and, where saving
 * matters, from the file. That configuration is a single process-wide object, so it is reset on
 * both sides of each test. A capture node that has finished no longer has a widget, which is how
 * the tests see whether it still waits.
 */
#include "camp/menus/key_config_menus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "audio_input/key_names.h"
#include "camp/tests/menus/options_fixture.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/keys/key_config.h"
#include "data/keys/key_config_file.h"
#include "platform/win/folders.h"
#include "ui/font_text.h"

namespace camp_testing {
namespace {

using namespace vessik;
using camp::kc_reception_node_t;
using camp::kc_targets_menu_t;
using data::KEYCFG;

constexpr std::int32_t kKeyboard = kc_targets_menu_t::kKeyboard;
constexpr std::int32_t kPad = kc_targets_menu_t::kPad;
// These are Windows virtual-key codes, and they serve directly as indexes into the key arrays.
constexpr int kReturn = 0x0D;
constexpr int kSpace = 0x20;
constexpr int kEscape = 0x1B;
constexpr int kF1 = 0x70;

class KeyConfigMenusTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        data::reset_key_config_for_testing();
        // Fixed texts make whole messages predictable: text 300 filled with text 62 gives "Restore
        // Keyboard?". Text 65 is a pair, the row's label and its explanation.
        WriteTexts(R"({"0": {"298": "%s may not be bound", "300": "Restore %s?",
                             "301": "%s restored", "62": "Keyboard", "63": "Pad",
                             "65": ["Restore defaults", "Every key back as shipped"]}})");
    }
    void TearDown() override {
        OptionsTest::TearDown();
        data::reset_key_config_for_testing();
    }
    static KEYCFG& Guide() { return KEYCFG::instance(); }
    static std::int32_t Bound(std::int32_t device, std::int32_t action) {
        // An action with no binding reads as 0, so the tests use 0 for unbound.
        std::int32_t code = 0;
        camp::kc_binding(Guide(), device, action, &code);
        return code;
    }
    static std::vector<std::uint8_t> KeyFile() {
        // Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an
        // empty vector, which then fails the comparison.
        std::ifstream in(win::ToHostPath(KEYCFG::file_path().c_str()), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // One input step with the given keys held now and before.
    void Keys(kc_reception_node_t& node, std::vector<int> now, std::vector<int> before) {
        input_.keys.fill(0);
        input_.previous_keys.fill(0);
        for (const int key : now) input_.keys[key] = 0x80;
        for (const int key : before) input_.previous_keys[key] = 0x80;
        Step(node);
    }
    void Buttons(kc_reception_node_t& node, std::vector<int> now, std::vector<int> before) {
        input_.pads.fill(0);
        input_.previous_pads.fill(0);
        for (const int button : now) input_.pads[button] = 0x80;
        for (const int button : before) input_.previous_pads[button] = 0x80;
        Step(node);
    }
    static void Step(kc_reception_node_t& node) {
        inputter::state_t state;
        state.accept_input = true;
        node.input(state);
    }
    // A node that closed itself dropped its widget.
    static bool Waiting(const std::shared_ptr<camp::menu_node_t>& node) {
        return node->menu != nullptr;
    }
};

TEST_F(KeyConfigMenusTest,
       TheKeyboardListShowsEveryActionAndThePadListLeavesOutDirectionsAndSlots) {
    auto keyboard = Open<kc_targets_menu_t>(false, kKeyboard);
    std::vector<std::int64_t> expected = {0};
    // The expected rows are built from the action table itself, so an added action is expected in
    // the keyboard list without changing this test.
    for (const camp::kc_action_t& action : camp::kc_action_table) expected.push_back(action.id);
    expected.push_back(kc_targets_menu_t::kRestoreDefaults);
    expected.push_back(0);
    EXPECT_EQ(Payloads(*keyboard), expected);

    auto pad = OpenMore<kc_targets_menu_t>(kPad);
    // The pad list is spelled out because it is a selection. Its order is not numeric: action 1
    // comes after 4.
    EXPECT_EQ(Payloads(*pad),
              (std::vector<std::int64_t>{0, 2, 3, 4, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                         kc_targets_menu_t::kRestoreDefaults, 0}));
}

TEST_F(KeyConfigMenusTest, SpaceHeldAtOpeningBindsOnlyAfterItWasReleasedAndPressedAgain) {
    // Space must be down in both arrays before the node is created, since the node notes at
    // opening what is held.
    input_.keys[kSpace] = input_.previous_keys[kSpace] = 0x80;
    auto node = Open<kc_reception_node_t>(false, kKeyboard, 1);
    // By the arrays alone this is a fresh press. The node has to remember the key from its opening
    // to ignore it.
    Keys(*node, {kSpace}, {});  // seen down, but not yet released
    EXPECT_TRUE(Waiting(node));
    Keys(*node, {}, {kSpace});
    EXPECT_TRUE(Waiting(node));
    Keys(*node, {kSpace}, {});
    EXPECT_FALSE(Waiting(node));
    EXPECT_EQ(Bound(kKeyboard, 1), kSpace);
    EXPECT_EQ(Bound(kKeyboard, 3), 0) << "the key moved from action 3 of the same group";
    EXPECT_EQ(KeyFile(), data::key_file_bytes(Guide())) << "saved at once";
}

TEST_F(KeyConfigMenusTest, ReleasingEscapeCancelsAndARefusedKeyKeepsWaiting) {
    auto node = Open<kc_reception_node_t>(false, kKeyboard, 5);
    Keys(*node, {kF1}, {});
    ASSERT_EQ(boxes_.notices.size(), 1u);
    EXPECT_EQ(boxes_.notices[0], GetVkName(kF1) + " may not be bound");
    EXPECT_TRUE(Waiting(node));
    // Escape acts on release, so the press and the release are separate steps with a check between
    // them.
    Keys(*node, {kEscape}, {});
    EXPECT_TRUE(Waiting(node)) << "pressing Escape binds nothing";
    Keys(*node, {}, {kEscape});
    EXPECT_FALSE(Waiting(node));
    EXPECT_EQ(Bound(kKeyboard, 5), 0xA0) << "left Shift stays";
}

TEST_F(KeyConfigMenusTest, ActionsThreeAndFourTakeEachOthersKeyboardKey) {
    auto node = Open<kc_reception_node_t>(false, kKeyboard, 4);
    // For letters the virtual-key code equals the capital's character code, so 'Q' can be used as
    // the key.
    Keys(*node, {'Q'}, {});
    EXPECT_EQ(Bound(kKeyboard, 4), 'Q');
    // Action 3 held Space, not Q, and still loses its key: at most one of actions 3 and 4 keeps a
    // keyboard binding.
    EXPECT_EQ(Bound(kKeyboard, 3), 0);
    node = OpenMore<kc_reception_node_t>(kKeyboard, 3);
    Keys(*node, {'W'}, {});
    EXPECT_EQ(Bound(kKeyboard, 3), 'W');
    EXPECT_EQ(Bound(kKeyboard, 4), 0);
    EXPECT_EQ(Bound(kPad, 3), 3) << "pad buttons stay";
}

TEST_F(KeyConfigMenusTest, APadButtonMovesFromItsHolderAndSkipsHeldButtonsOneAndTwo) {
    input_.pads[1] = input_.previous_pads[1] = 0x80;
    auto node = Open<kc_reception_node_t>(false, kPad, 5);
    // The arrays show a new press of button 1, but it was down at opening and must be released
    // first. Button 0 was not, so the next step binds it.
    Buttons(*node, {1}, {});
    EXPECT_TRUE(Waiting(node)) << "button 1 was held at opening";
    Buttons(*node, {0}, {});
    EXPECT_FALSE(Waiting(node));
    EXPECT_EQ(Bound(kPad, 5), 1) << "button 0, stored + 1";
    EXPECT_EQ(Bound(kPad, 2), 0) << "taken from Return's action";
    // Taking the pad button leaves the same action's keyboard key alone; the two devices are bound
    // separately.
    EXPECT_EQ(Bound(kKeyboard, 2), kReturn);
}

TEST_F(KeyConfigMenusTest, TheClearRowOfAnUnboundActionIsGreyAndBuzzes) {
    auto node = Open<kc_reception_node_t>(false, kKeyboard, 4);
    const std::vector<option_row_t> rows = Rows(*node);
    ASSERT_EQ(rows.size(), 3u);
    // Action 4 has no key by default, so there is nothing to clear and the payload is negative,
    // the menus' sign for a disabled row.
    EXPECT_EQ(rows[1].payload, -kc_reception_node_t::kClear);
    EXPECT_EQ(rows[1].colour, 0xFF808080u);
    // Deciding with the pointer rules out the key-capture case below, so the refusal is due to the
    // row being disabled.
    Decide(*node, -kc_reception_node_t::kClear, /*pointer=*/true);
    EXPECT_TRUE(Waiting(node));

    node = OpenMore<kc_reception_node_t>(kKeyboard, 2);
    EXPECT_EQ(Rows(*node)[1].payload, kc_reception_node_t::kClear);
    Decide(*node, kc_reception_node_t::kClear);
    EXPECT_TRUE(Waiting(node)) << "a keyboard decide by key is the key being captured";
    Decide(*node, kc_reception_node_t::kClear, /*pointer=*/true);
    EXPECT_FALSE(Waiting(node));
    EXPECT_EQ(Bound(kKeyboard, 2), 0);
}

TEST_F(KeyConfigMenusTest, TheRestoreQuestionExplainsItselfInTheBalloonWhileItIsOpen) {
    auto list = Open<kc_targets_menu_t>(false, kKeyboard);
    const auto balloon_texts = [&] {
        Frame();
        Frame();  // the balloon changes two frames after its newest entry
        std::vector<std::string> texts;
        // The cast is unchecked and relies on the balloon drawing nothing but font texts.
        for (const auto& drawn : System()->balloon_viewer->drawables())
            texts.push_back(std::static_pointer_cast<const widget::font_text_t>(drawn)->text());
        return texts;
    };
    const std::vector<std::string> caption = {"Restore defaults", "Every key back as shipped"};
    // The baseline shows that the caption is not in the balloon beforehand, so its later
    // appearance is due to the question.
    ASSERT_NE(balloon_texts(), caption);
    Decide(*list, kc_targets_menu_t::kRestoreDefaults);
    ASSERT_EQ(boxes_.open_questions.size(), 1u);
    EXPECT_EQ(balloon_texts(), caption);
    boxes_.Answer(false);
    boxes_.open_questions.clear();  // the box closed
    EXPECT_NE(balloon_texts(), caption);
}

TEST_F(KeyConfigMenusTest, RestoringTheKeyboardKeepsThePadAndWritesTheDefaultFile) {
    // One change is made on the pad and two on the keyboard, an item slot and a direction key, to
    // show how far the restore reaches. Pad button 7 is stored as 8.
    camp::kc_set_pad_button(Guide(), 2, 7);
    camp::kc_set_keyboard_key(Guide(), 0x64, 'A');
    camp::kc_set_keyboard_key(Guide(), 0x32, 'Z');
    auto list = Open<kc_targets_menu_t>(false, kKeyboard);
    Decide(*list, kc_targets_menu_t::kRestoreDefaults);
    ASSERT_EQ(boxes_.questions, std::vector<std::string>{"Restore Keyboard?"});
    boxes_.Answer(false);
    EXPECT_EQ(Bound(kKeyboard, 0x64), 'A') << "no keeps the bindings";

    Decide(*list, kc_targets_menu_t::kRestoreDefaults);
    boxes_.Answer(true);
    EXPECT_EQ(boxes_.notices, std::vector<std::string>{"Keyboard restored"});
    // Slots run along the number row: slot 0 gets '1', slot 8 gets '9', and slot 9 wraps to '0'.
    for (std::int32_t slot = 0; slot < 10; ++slot)
        EXPECT_EQ(Bound(kKeyboard, 0x64 + slot), '0' + (slot + 1) % 10);
    EXPECT_NE(Bound(kKeyboard, 0x32), 'Z') << "direction keys are restored too";
    EXPECT_EQ(Bound(kPad, 2), 8) << "the pad stays";

    // Restoring the keyboard kept the changed pad button, and the file holds both devices. It has
    // to be put back by hand before the file can equal one made from defaults.
    camp::kc_set_pad_button(Guide(), 2, 0);  // the pad's default
    ASSERT_TRUE(Guide().save());
    const std::vector<std::uint8_t> written = KeyFile();
    EXPECT_EQ(written.size(), 150u);
    // A separate object supplies the expected bytes, so the comparison does not depend on the
    // shared configuration just saved.
    KEYCFG defaults;
    defaults.set_defaults();
    EXPECT_EQ(written, data::key_file_bytes(defaults));
    KEYCFG loaded;
    // Loading into another fresh object and serialising it again checks the round trip through the
    // file.
    ASSERT_TRUE(loaded.load());
    EXPECT_EQ(data::key_file_bytes(loaded), written);
}

}  // namespace
}  // namespace camp_testing
