// The text input dialog: what it shows, what OK and "キャンセル" leave in the
// request, and OK without a request.
#include "app/input_text_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/mouse_cursor.h"
#include "app/tests/shell_fakes.h"
#include "core/log.h"
#include "platform/ui/dialog_messages.h"
#include "platform/win/debug_output.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"

namespace {

// Runs the text input dialog against a request and checks what comes back in it. A scripted user
// reads and edits the controls while the dialog is open, a scripted answer cancels it, and the
// last test sends OK to a dialog created with no request behind it. Dialog templates, dialog box
// mode, the cursor and the display state outlive a test, so TearDown resets them.
class InputTextDialogTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void TearDown() override {
        win::reset_dialogs_for_testing();
        app::reset_dialog_box_mode_for_testing();
        // Entering and leaving dialog box mode updates the cursor.
        app::reset_mouse_cursor_for_testing();
        win::reset_window_display_for_testing();
    }
};

TEST_F(InputTextDialogTest, OkTakesTheEditedTextAndMarksItDone) {
    app::INPUTTEXTINFO request;
    request.first_text = "Name?";
    request.second_text = "Taro";
    request.limit = 8;
    std::string prompt;
    std::int32_t state_shown = -1;
    win::LResult limit = 0;
    app_testing::ScriptedUser user([&](win::Hwnd dialog) {
        prompt = win::GetDlgItemTextA(dialog, app::kInputTextPrompt);
        // Read from inside the callback, because 2 is the state while the dialog is open.
        state_shown = request.state;
        limit = win::SendDlgItemMessageA(dialog, app::kInputTextEdit, win::kEmGetLimitText, 0, 0);
        EXPECT_EQ(win::GetDlgItemTextA(dialog, app::kInputTextEdit), "Taro");
        win::SetDlgItemTextA(dialog, app::kInputTextEdit, "");
    });
    EXPECT_EQ(app::InputTextDialog(request), 1);
    EXPECT_EQ(prompt, "Name?");
    EXPECT_EQ(state_shown, 2);
    EXPECT_EQ(limit, 8);
    EXPECT_EQ(request.done, 1);
    EXPECT_EQ(request.second_text, "") << "an emptied edit gives the empty text";
}

TEST_F(InputTextDialogTest, CancelLeavesTheRequestNotDone) {
    app::INPUTTEXTINFO request;
    request.second_text = "Taro";
    // Starts at 1 so that the later check for 0 shows Cancel clearing the mark, not a default left
    // alone.
    request.done = 1;
    app_testing::ScriptedAnswers answers;
    answers.answer = win::kIdCancelButton;
    EXPECT_EQ(app::InputTextDialog(request), 2);
    EXPECT_EQ(request.done, 0);
    EXPECT_EQ(request.second_text, "Taro");
}

TEST_F(InputTextDialogTest, OkWithoutARequestBeepsAndStaysOpen) {
    app::INPUTTEXTINFO first;
    app::InputTextDialog(first);  // registers the template; answered at once without a view
    const win::Hwnd dialog = win::CreateDialogParamA(win::GetModuleHandle(), app::kDialogInputText,
                                                     nullptr, &app::InputTextDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    reset_log_for_testing();
    std::string written;
    win::SetDebugOutputSink([&](std::wstring_view text) {
        // Narrowing each character is enough here, since the text searched for is plain ASCII.
        for (const wchar_t c : text) written += static_cast<char>(c);
    });
    win::SendMessage(dialog, win::kWmCommand, win::kIdOkButton, 0);
    // The sink holds a reference to the local string, so it is removed before the string goes out
    // of scope.
    win::SetDebugOutputSink({});
    EXPECT_FALSE(win::DialogEnded(dialog));
    EXPECT_NE(written.find("InputTextDlgProc: MessageBeep(MB_ICONHAND)"), std::string::npos);
    win::DestroyWindow(dialog);
}

}  // namespace
