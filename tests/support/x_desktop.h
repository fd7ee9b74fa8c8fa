// Test support for the tests that drive the program on the test's X server
// (x_server.h): a window manager started by the test, and the screen's
// pixels as the server shows them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace solvenk::testing {

// Whether the window manager the tests start (openbox) is installed.
bool WindowManagerInstalled();

// Whether xdotool, which presses keys and moves the pointer for the tests,
// is installed.
bool XdotoolInstalled();

// Runs the window manager on the test's display for the guard's life; the
// constructor returns once it manages the screen. running() is false when it
// is not installed or did not take the screen within 20 seconds.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return running_; }

private:
    pid_t pid_ = 0;
    bool running_ = false;
};

// Whether a window manager manages the test's display now.
bool WindowManagerRunning();

// Where a window's area lies on the screen, in pixels; all 0 when the window
// is not there. Read from the server itself: a window manager's frame around
// a top level is not counted in.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowPlace PlaceOfWindow(unsigned long window);

// The windows inside `window` (children and theirs) that are on the screen
// and carry a class name, as the window system's own windows do (the
// toolkit's inner windows carry none).
std::vector<unsigned long> ClassedWindowsInside(unsigned long window);

// The windows that are on the screen (viewable), as a walk of the window
// tree finds them: each window's children from the bottom of its stack up,
// then the children's children, so that of one level the newest top level
// comes last. The walk reads the server in one connection: no window that
// goes meanwhile breaks it.
// Those whose name (WindowName) matches `pattern`, an extended regular
// expression over the name's UTF-8 bytes.
std::vector<unsigned long> ViewableWindowsNamed(const std::string& pattern);
// Those that carry a class name, as the program's and the toolkit's top
// levels and menus do, named or not.
std::vector<unsigned long> ViewableClassedWindows();

// A window's title in UTF-8, as a window manager shows it (its
// _NET_WM_NAME, else its WM_NAME); empty when it has none or is gone.
std::string WindowName(unsigned long window);

// The window that has the keyboard focus; 0 when none has it.
unsigned long KeyboardFocus();

// Takes the keyboard focus from every window: keys then go to the window
// under the pointer, as they do while no window has the focus (as a window
// manager may leave it, and does for a moment when windows come and go).
void FocusNoWindow();

// A rectangle of the screen: 0xRRGGBB pixels, rows top down.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The pixels of the rectangle at (x, y) of the test's screen, clipped to the
// screen; empty when the server cannot be reached.
ScreenPicture GrabScreen(int x, int y, int width, int height);
// The whole screen.
ScreenPicture GrabScreen();

}  // namespace solvenk::testing
