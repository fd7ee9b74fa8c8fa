// The settings dialog: a modal frame with a tab control whose selected tab
// shows one settings page. Only the page of the selected tab exists; a page
// saves its settings when it is destroyed and reads them afresh when it is
// created, so a changed value survives a tab switch.
#pragma once

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogSettings = 113;
inline constexpr int kSettingsTabControl = 1270;

// The commands that open the dialog on a tab, in tab order.
inline constexpr int kCommandConfigSound = 41012;
inline constexpr int kCommandConfigMessage = 41013;
inline constexpr int kCommandConfigVoice = 41015;
inline constexpr int kCommandConfigOther = 41014;
inline constexpr int kCommandConfigEnvironment = 41011;

// The tab a command opens: the tab whose command it is, else tab 0.
int SettingsTabForCommand(int command);

win::IntPtr SettingsDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                            win::LParam lparam);

// Opens the dialog modally on the tab `command` chooses, owned by the main
// window, in dialog-box mode (a failing switch is logged and the dialog opens
// anyway), and returns when it closed. Afterwards kMsgSettingsChanged is
// posted to the main window once, also when nothing changed. Without a
// display the dialog ends at once.
void _OpenConfig(int command);

// The window of the current page (null while none exists) and the index of
// the selected tab.
win::Hwnd settings_page_window();
int settings_tab_index();

}  // namespace app
