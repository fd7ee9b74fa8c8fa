// Skip input: key assignments, pad button numbering and the skip request.
#include "core/skip_input.h"

#include <gtest/gtest.h>

#include "core/tests/scene_fakes.h"

namespace vessik::testing {
namespace {

using SkipInputTest = SceneTest;

// Checks how held keys and pad buttons turn into a skip. Tests write raw states into the input
// double, where 0x80 means down, and ask the core for the result. Key assignments form a stack
// with ids: the last one pushed is in force, and the default applies when the stack is empty, so a
// test that pushes has to erase to get the default back.
TEST_F(SkipInputTest, PadButtonsOutsideOneTo128AreNeverHeld) {
    input.pads.fill(0x80);
    struct row_t {
        int button;
        bool held;
    };
    for (const row_t row : {row_t{0, false}, row_t{1, true}, row_t{128, true}, row_t{129, false},
                            row_t{255, false}, row_t{-1, false}}) {
        SCOPED_TRACE(row.button);
        EXPECT_EQ(core::pad_button_held(row.button), row.held);
        // The cast wraps -1 to 255, which lies outside 1 to 128 as well, so the binding must not
        // skip either.
        const core::key_assign_t binding{0, static_cast<std::uint8_t>(row.button)};
        const std::uint32_t id = push_key_assignment(core::skip_key_assignments(), &binding);
        EXPECT_EQ(core::is_skip_held(), row.held && row.button <= 255);
        EXPECT_TRUE(erase_key_assignment(core::skip_key_assignments(), id));
    }
    input.capture = 1;
    EXPECT_FALSE(core::pad_button_held(1)) << "a pointer capture hides the pad";
}

TEST_F(SkipInputTest, PadButtonOneIsIndexZeroOfTheInputLayer) {
    input.pads[0] = 0x80;
    EXPECT_TRUE(core::pad_button_held(1));
    EXPECT_FALSE(core::pad_button_held(2));
}

TEST_F(SkipInputTest, APadButtonIsPressedOnlyOnThePollItWentDown) {
    struct row_t {
        int index;
        std::uint8_t now, before;
        bool pressed;
    };
    for (const row_t row : {row_t{0, 0x80, 0x00, true}, row_t{0, 0x80, 0x80, false},
                            row_t{0, 0x00, 0x80, false}, row_t{127, 0x80, 0x00, true},
                            row_t{128, 0x80, 0x00, false}, row_t{-1, 0x80, 0x00, false}}) {
        SCOPED_TRACE(row.index);
        // Rows with an index out of range put their press into slot 0. Index 128 would then read
        // as pressed if it were clamped or wrapped to 0, so the expected false shows that it is
        // rejected.
        const int at = row.index >= 0 && row.index < 128 ? row.index : 0;
        input.pads[at] = row.now;
        input.previous_pads[at] = row.before;
        EXPECT_EQ(core::pad_button_pressed(row.index), row.pressed);
    }
}

TEST_F(SkipInputTest, TheTopKeyAssignmentOrItsTwinKeySkips) {
    EXPECT_FALSE(core::is_skip_held());
    input.keys[0xA2] = 0x80;  // left Ctrl: the default
    EXPECT_TRUE(core::is_skip_held());
    auto& stack = core::skip_key_assignments();
    const core::key_assign_t shift{0xA0, 0};  // left Shift
    const core::key_assign_t f1{0x70, 0};
    const std::uint32_t shift_id = push_key_assignment(stack, &shift);
    EXPECT_FALSE(core::is_skip_held()) << "Ctrl no longer counts";
    input.keys[0xA1] = 0x80;  // right Shift
    EXPECT_TRUE(core::is_skip_held());
    // The last entry is in force; erasing an earlier one leaves it so.
    const std::uint32_t f1_id = push_key_assignment(stack, &f1);
    EXPECT_FALSE(core::is_skip_held());
    EXPECT_TRUE(erase_key_assignment(stack, shift_id));
    EXPECT_FALSE(core::is_skip_held());
    EXPECT_TRUE(erase_key_assignment(stack, f1_id));
    EXPECT_FALSE(erase_key_assignment(stack, f1_id));
    // Left Ctrl has been down since the start of the test, so it counts again as soon as the
    // default returns. The right Shift still held no longer matters.
    EXPECT_TRUE(core::is_skip_held()) << "Ctrl again: the stack is empty";
    input.keys[0xA2] = 0;
    input.pads[1] = 0x80;  // pad button 2
    EXPECT_TRUE(core::is_skip_held());
}

TEST_F(SkipInputTest, MessageSkipModeRequestsASkipOnlyUnderAScriptTop) {
    core::set_message_skip_mode(true);
    EXPECT_FALSE(core::is_skip_requested());
    {
        CProcess script("Script");
        EXPECT_TRUE(core::is_skip_requested());
        // Built last, so it becomes the top and the script below it no longer lets message skip
        // mode ask for a skip.
        CProcess battle("Battle");
        EXPECT_FALSE(core::is_skip_requested());
    }
    // Right Ctrl, the twin of the default key: a held key requests a skip without a script on top.
    input.keys[0xA3] = 0x80;
    EXPECT_TRUE(core::is_skip_requested());
}

}  // namespace
}  // namespace vessik::testing
