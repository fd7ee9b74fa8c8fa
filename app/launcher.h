// The launcher: the dialog shown before the game window exists, with the
// news tab and the start-up settings tab, a start button that waits for the
// packs' indexes and a button that runs the key customiser. It ends with 1
// (start the game) or 2 (leave).
#pragma once

#include <vector>
#include "app/news_page.h"

#include "platform/ui/dialog.h"
#include "platform/win/event.h"

namespace app {

// Posted to the shown page when the launcher's monitor DPI changed.
inline constexpr win::Uint kMsgPageDpiChanged = kMsgNewsPageDpiChanged;

// Timers of the launcher window.
inline constexpr std::uintptr_t kKeyCustomiserTimer = 1;
inline constexpr std::uintptr_t kLoadingTimer = 2;
inline constexpr win::Uint kLauncherTimerMs = 100;

// The page of a tab of the launcher's tab control: 0 the news page, 1 the
// start-up settings page; null when it cannot be created.
win::Hwnd CreateLauncherPage(win::Hwnd tab_control, int tab, win::LParam param);

win::IntPtr LauncherDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                            win::LParam lparam);

// Shows the launcher modally without an owner and gives its result. Without
// a display nobody can press a button: the launcher still runs unseen (the
// display loader, the page, the loading timer) and ends with 1 as soon as
// its start button is enabled, asking nothing; a quit message ends it with
// 1 too and stays queued for the main loop.
int RunLauncher();

// The events the start button waits for: the packs' unless a test gives
// its own; null puts the packs' back.
void set_launcher_pack_events_for_testing(const std::vector<win::Event*>* events);

// The page shown and the index of its tab while the launcher is open.
win::Hwnd launcher_page();
int launcher_tab();

}  // namespace app
