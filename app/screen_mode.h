// The base screen size, the main window's placement for each screen mode,
// "WindowRect" across runs, and switching between the modes with a device
// reset. Modes: 0 windowed, 1 exclusive full screen, 2 a borderless window
// over the full-screen window rectangle.
#pragma once

#include <cstdint>

#include "platform/win/window_display.h"

namespace app {

// Posted to the main window after a failed switch; the second parameter is
// the mode switched back to.
inline constexpr win::Uint kMessageScreenSwitchFailed = 0x413;
// Posted to the main window to resume input 10 ms later.
inline constexpr win::Uint kMessageInputResume = 0x414;

struct screen_size_t {
    int width = 1280;
    int height = 720;
    bool operator==(const screen_size_t&) const = default;
};

// 1 while windowed, 0 in full screen.
std::uint8_t& windowed_flag();
screen_size_t& base_screen_size();
// 0 none; -1 a switch to windowed failed; +1 a switch to full screen failed.
int& screen_change_request();
win::Rect& full_screen_window_rect();

// The monitor's rectangle; the primary screen for -1 or an unknown monitor.
win::Rect GetMonitorRect(int monitor);
screen_size_t GetDefaultScreenSize();
void ApplyScreenMode(int mode);
void KeepWindowOnMonitor();
void PlaceFullScreenWindow();
bool _ChangeScreen(int mode);
bool ToggleScreenMode();
bool IsPrimaryFullScreen();
void SaveWindowRect();
// The windowed rectangle: the stored "WindowRect" (or the centred default)
// pulled onto the screen with the base size.
win::Rect WindowedRect();

void reset_screen_mode_for_testing();

}  // namespace app
