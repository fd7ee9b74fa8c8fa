// The text input dialog.
#include "app/input_text_dialog.h"

#include "app/dialog_rect.h"
#include "app/frame_hooks.h"
#include "core/log.h"
#include "platform/ui/dialog_messages.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// Shows a small modal dialog that lets the user edit one line of text and hands the result back
// through the caller's request. The template is built in code and registered before the dialog
// opens. The request's address arrives with kWmInitDialog and is kept in the window's user data,
// where Confirm finds it again. The request carries the text both ways, so it must stay alive
// until the dialog has ended.
constexpr win::Dword kButton = win::kWsVisible | win::kWsTabStop;

// Registered by address, so it has to live as long as the program. The right button ends at 182 +
// 50 = 232, level with the edit control's 8 + 224.
const win::DialogTemplate kInputText = {
    .id = kDialogInputText,
    .caption = "",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu | win::kDsModalFrame,
    .font = "MS Shell Dlg",
    .point_size = 8,
    .width = 240,
    .height = 62,
    .default_button = win::kIdOkButton,
    .controls = {{win::ControlKind::kStatic, kInputTextPrompt, "", DialogRect(8, 6, 224, 10),
                  win::kWsVisible},
                 {win::ControlKind::kEdit, kInputTextEdit, "", DialogRect(8, 20, 224, 14),
                  kButton | win::kEsAutoHScroll},
                 {win::ControlKind::kPushButton, win::kIdOkButton, "OK",
                  DialogRect(128, 42, 50, 14), kButton},
                 {win::ControlKind::kPushButton, win::kIdCancelButton, "キャンセル",
                  DialogRect(182, 42, 50, 14), kButton}},
};

INPUTTEXTINFO* RequestOf(win::Hwnd dialog) {
    return reinterpret_cast<INPUTTEXTINFO*>(win::GetWindowLongPtrA(dialog, win::kGwlpUserData));
}

// Puts the dialog in the middle of the main window's client area when both
// rectangles can be read.
void CentreOnMainWindow(win::Hwnd dialog) {
    win::Rect client;
    win::Rect own;
    if (win::GetClientRect(main_window(), &client) == 0 || !win::GetScreenRect(dialog, &own))
        return;
    // Half the spare width is added to the left edge: a client from 0 to 800 and a dialog 300 wide
    // give x = 250. A dialog wider than the client starts left of it.
    const int x = client.left + (client.right - client.left - (own.right - own.left)) / 2;
    const int y = client.top + (client.bottom - client.top - (own.bottom - own.top)) / 2;
    win::SetWindowPos(dialog, nullptr, x, y, 0, 0, win::kSwpNoSize | win::kSwpNoZOrder);
}

void Confirm(win::Hwnd dialog) {
    // Both checks come before any write, so on failure the request is unchanged and the dialog
    // stays open.
    INPUTTEXTINFO* request = RequestOf(dialog);
    if (request == nullptr || win::GetDlgItem(dialog, kInputTextEdit) == nullptr) {
        // The system's warning beep has no sound of its own here: it is noted.
        log_printf("InputTextDlgProc: MessageBeep(MB_ICONHAND)");
        win::MessageBeep();
        return;
    }
    // The answer overwrites the text the edit control started with. Text and mark are set before
    // the dialog ends, as the caller reads them once the modal call returns.
    request->second_text = win::GetDlgItemTextA(dialog, kInputTextEdit);
    request->done = 1;
    win::EndDialog(dialog, win::kIdOkButton);
}

}  // namespace

win::IntPtr InputTextDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                             win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog: {
            auto* request = reinterpret_cast<INPUTTEXTINFO*>(lparam);
            // Stored even when null, which is how Confirm later recognises a dialog without a
            // request.
            win::SetWindowLongPtrA(dialog, win::kGwlpUserData, lparam);
            // Takes over the main window's title, as the template's caption is empty.
            win::SetWindowTextA(dialog, win::GetWindowTextA(main_window(), 256).c_str());
            if (request != nullptr) {
                win::SetDlgItemTextA(dialog, kInputTextPrompt, request->first_text.c_str());
                win::SetDlgItemTextA(dialog, kInputTextEdit, request->second_text.c_str());
                // A limit of 0 sends no message, so the control keeps its own default.
                if (request->limit != 0)
                    win::SendDlgItemMessageA(dialog, kInputTextEdit, win::kEmLimitText,
                                             static_cast<win::WParam>(request->limit), 0);
                // Cleared here and set only by Confirm, so a request used a second time doesn't
                // keep the earlier mark.
                request->done = 0;
                request->state = 2;
            }
            CentreOnMainWindow(dialog);
            return 1;
        }
        case win::kWmCommand:
            if (win::LoWord(wparam) == win::kIdOkButton) {
                Confirm(dialog);
                return 1;
            }
            if (win::LoWord(wparam) == win::kIdCancelButton) {
                // The request isn't touched, so its text remains the one the dialog opened with.
                win::EndDialog(dialog, win::kIdCancelButton);
                return 1;
            }
            return 0;
        default:
            return 0;
    }
}

void RegisterInputTextDialog() {
    // The lookup makes repeated calls harmless, and InputTextDialog relies on that by calling this
    // each time.
    if (win::FindDialogTemplate(kDialogInputText) == nullptr)
        win::RegisterDialogTemplate(&kInputText);
}

win::IntPtr InputTextDialog(INPUTTEXTINFO& request) {
    RegisterInputTextDialog();
    return win::DialogBoxParamA(win::GetModuleHandle(), kDialogInputText, main_window(),
                                &InputTextDlgProc, reinterpret_cast<win::LParam>(&request));
}

}  // namespace app
