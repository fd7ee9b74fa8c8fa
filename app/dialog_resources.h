// The shell's dialog templates and the menus of the disguises, compiled in:
// the about dialog (110), the display-switch failure dialog (112), the
// emergency dialog (116), the yes/no question (120, and 121 for older
// systems), the full-screen and window editors (122, 123), the editor's menu
// bar (135) and the notification icon's menu (136).
#pragma once

#include <memory>

#include "platform/ui/menu.h"

namespace app {

inline constexpr int kDialogAbout = 110;
inline constexpr int kDialogScreenSwitchError = 112;
inline constexpr int kDialogEmergency = 116;
inline constexpr int kDialogQuestion = 120;
inline constexpr int kDialogQuestionClassic = 121;
inline constexpr int kDialogFullScreenNotepad = 122;
inline constexpr int kDialogWindowNotepad = 123;

// Icons of the program, the editors and the disguises (resource numbers).
inline constexpr int kIconProgram = 100;
inline constexpr int kIconNotepad = 101;
// The small program icon: the default disguise icon and the tray's.
inline constexpr int kIconSmall = 102;

// Commands of the editor's menu bar.
inline constexpr int kCommandQuit = 41003;
inline constexpr int kCommandNotepadRestore = 41032;
inline constexpr int kCommandNothing = 65535;

// Makes the templates and the icons' pictures known to the dialog model;
// more calls do nothing.
void RegisterShellDialogs();

// Menu 135: the editor's menu bar.
std::shared_ptr<win::Menu> LoadNotepadMenu();
// Menu 136: one pop-up, "タスクトレイ右クリックメニュー", holding the icon's commands.
std::shared_ptr<win::Menu> LoadTrayMenu();

}  // namespace app
