// The dialog shown after a change between window and full screen failed: it
// names the mode that could not be reached and offers to go on or to quit.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

// Answers of the dialog: go on (either resume button) or quit the game.
inline constexpr int kScreenSwitchResume = 1;
inline constexpr int kScreenSwitchResumeToo = 2;
inline constexpr int kScreenSwitchQuit = 7;

// Creation parameter: non-zero when the switch to a window failed, 0 when
// the switch to full screen failed.
win::IntPtr ScreenSwitchErrorDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                     win::LParam lparam);

// Shows the dialog (captioned with the program's description) owned by
// `owner` and returns the chosen button; without a display kScreenSwitchResume.
int ScreenSwitchErrorDialog(win::Hwnd owner, int to_window);

}  // namespace app
