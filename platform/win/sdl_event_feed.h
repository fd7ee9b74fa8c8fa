// The window system's events as the message queue's event source: quit,
// keyboard, mouse, focus and window events become the window messages the
// game's window procedures handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/win/window.h"

namespace win {

// Starts the event feed on the calling thread, which then retrieves messages.
// Without a display (no DISPLAY or WAYLAND_DISPLAY, and no video driver
// chosen) the window system runs with its off-screen video and dummy audio
// drivers; a display that is named is used or the start fails. Also applies
// SOLVENK_RUN_SECONDS (see RunSecondsFromText). False when the window system
// could not start; the queue then still delivers posts, timers and the
// deadline.
bool StartEventFeed();

// Stops the feed and the window system's event handling.
void StopEventFeed();

// Asks whether windows of the program's own besides the main window (its
// dialogs) are open: focus that goes to them is no deactivation of the
// program (no kWmActivateApp either way). Null: every loss of focus counts.
void SetOwnWindowsQuery(bool (*own_windows_open)());

// Events of the window system's window `sdl_window_id` go to `window`; null
// forgets the window. Events of unknown windows are dropped. A window
// system's request to quit (a signal, the session ending) posts quit.
void BindEventWindow(std::uint32_t sdl_window_id, Hwnd window);

// The window bound to the window system's window `sdl_window_id`, or null.
Hwnd EventWindow(std::uint32_t sdl_window_id);

// The window that keys and text of `sdl_window_id` go to: the bound window,
// or, for 0, the program's main window (the first window bound of those
// still bound). The window system names no window for keys pressed just
// after its window got the keyboard from the server: it takes the keyboard
// focus over a moment later, and keys in between are the main window's.
Hwnd KeyboardEventWindow(std::uint32_t sdl_window_id);

// The run time that SOLVENK_RUN_SECONDS names: a number of seconds, 0 or more;
// empty for anything else.
std::optional<std::chrono::milliseconds> RunSecondsFromText(std::string_view text);

}  // namespace win
