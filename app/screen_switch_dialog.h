// The dialog shown after a change between window and full screen failed: it
// names the mode that could not be reached and offers to go on or to quit.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/message_box.h"

namespace app {

// Answers of the dialog: go on or quit the game.
inline constexpr int kScreenSwitchResume = 1;
inline constexpr int kScreenSwitchQuit = 7;

// The dialog's text for the failed switch: `to_window` is non-zero when the
// switch to a window failed, 0 when the switch to full screen failed.
std::string ScreenSwitchErrorText(int to_window);
// Its buttons, in order; the first one is the default.
std::vector<win::MessageBoxButton> ScreenSwitchErrorButtons();

// Shows the dialog (captioned with the program's description) and returns
// the chosen button; without a display it answers kScreenSwitchResume.
int ScreenSwitchErrorDialog(int to_window);

}  // namespace app
