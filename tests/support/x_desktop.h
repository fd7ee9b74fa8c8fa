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
