// The display-switch failure dialog.
#include "app/screen_switch_dialog.h"

#include "app/dialog_resources.h"
#include "core/version_info.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// Both texts are in the dialog; the initialisation removes the one that does not apply.
constexpr int kWindowFailedText = 1311;
constexpr int kFullScreenFailedText = 1272;

}  // namespace

// `lparam` carries the creation parameter only in the initialisation message. Returning 0 leaves a
// message to the default handling, which includes commands from controls other than the three
// answer buttons.
win::IntPtr ScreenSwitchErrorDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                     win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            // Only the text of the switch that failed stays.
            win::DestroyWindow(
                win::GetDlgItem(dialog, lparam != 0 ? kFullScreenFailedText : kWindowFailedText));
            win::SetWindowTextA(dialog, app_description());
            return 1;
        case win::kWmCommand: {
            const int command = win::LoWord(wparam);
            if (command == kScreenSwitchResume || command == kScreenSwitchResumeToo ||
                command == kScreenSwitchQuit) {
                win::EndDialog(dialog, command);
                return 1;
            }
            return 0;
        }
        default:
            return 0;
    }
}

// The dialogs are registered before one is opened by its id. `to_window` reaches the procedure as
// the `lparam` of its first message, and the button id passed to EndDialog comes back as the
// result.
int ScreenSwitchErrorDialog(win::Hwnd owner, int to_window) {
    RegisterShellDialogs();
    return static_cast<int>(win::DialogBoxParamA(win::GetModuleHandle(), kDialogScreenSwitchError,
                                                 owner, &ScreenSwitchErrorDlgProc, to_window));
}

}  // namespace app
