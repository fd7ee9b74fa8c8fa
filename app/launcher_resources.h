// The launcher's compiled-in dialog templates: the launcher (127) and the
// start-up settings page (129).
#pragma once

#include "platform/ui/dialog.h"

namespace app {

inline constexpr int kDialogLauncher = 127;
inline constexpr int kDialogStartupPage = 129;

// Controls of the launcher.
inline constexpr int kLauncherTabControl = 1270;
inline constexpr int kKeyCustomiserButton = 1271;
inline constexpr int kManualLink = 41028;
// The start-up settings page's reset button.
inline constexpr int kStartupPageResetButton = 1295;

// Places a page of the launcher's tab control: on the launcher itself (as
// every page of a tab is placed), below the tab strip.
void PlaceLauncherPage(win::Hwnd page);

// Makes both templates, the news page's and the shell's known to the
// dialog model; more calls do nothing.
void RegisterLauncherDialogs();

}  // namespace app
