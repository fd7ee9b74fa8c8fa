// The main window: its creation, its window procedure and the private
// messages other parts of the program send it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/menu.h"
#include "platform/win/window.h"

namespace app {

// The product code, the window class name of the main window.
inline constexpr const char* kMainWindowClass = "solvenk_1";

// Private messages of the main window.
inline constexpr win::Uint kMsgQuit = 0x40a;
inline constexpr win::Uint kMsgWait = 0x40c;
inline constexpr win::Uint kMsgRefitFrame = 0x410;
inline constexpr win::Uint kMsgMessageBox = 0x411;
inline constexpr win::Uint kMsgActivation = 0x412;
inline constexpr win::Uint kMsgCloseInputMethod = 0x415;
inline constexpr win::Uint kMsgCreated = 0x41a;
// Messages the window system stand-in does not name yet.
inline constexpr win::Uint kWmEnterSizeMove = 0x0231;
inline constexpr win::Uint kWmExitSizeMove = 0x0232;
inline constexpr win::Uint kWmEnterMenuLoop = 0x0211;
inline constexpr win::Uint kWmExitMenuLoop = 0x0212;
inline constexpr win::Uint kWaClickActive = 2;

// The window's state flags (main thread).
struct main_window_state_t {
    bool closing = false;
    bool quitting = false;
    bool destroyed = false;
    // The window is the active one (from creation until it is deactivated).
    bool active = true;
    bool click_activation = false;
    // Alt is down and no other key or button came since it went down.
    bool alt_alone = false;
    // The most recent typed characters (code page 932 bytes), at most 79.
    std::string typed;
    // The development switch (SOLVENK_DIAGNOSTIC set and not "0" when the
    // window is made): the scenario opens its variable viewer on an access
    // word typed into the window.
    bool diagnostic_mode = false;
};

main_window_state_t& main_window_state();

// A message-box request (0x411): owned by the window procedure once posted.
struct message_box_request_t {
    std::string text;
    std::string caption;
    win::Uint style = 0;
    int expected = 0;  // the answer that quits
};

// Creates the main window with its menu and makes it the main window of the
// frame hooks; null when another instance runs.
win::Hwnd CreateMainWindow();

// The window system's window of the main window (0 without one).
std::uint32_t main_system_window();

// Destroys the window system's window (after the device that drew into it).
void DestroyMainSystemWindow();

// The main menu (null before CreateMainWindow).
win::Menu* main_menu();

win::LResult MainWndProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                         win::LParam lparam);

// The activation change (0x412): clock, "SafetyPause", pause, sounds, input.
void OnActivationChange(win::Hwnd window, bool active);

// Closes the input method when it is open, so that keys reach the game.
void CloseInputMethod(win::Hwnd window);

// The largest window size and tracking size the window asks for.
inline constexpr win::Long kMaxWindowExtent = 0x7FFFFFFF;

void reset_main_window_for_testing();

}  // namespace app
