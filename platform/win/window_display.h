// The main window's show state, title, rectangle and frame kind, the screen's
// size, display modes and monitor rectangles, and the mouse pointer. Kept in
// process for every window handle and mirrored onto the window system's
// window when one is bound, so that tests run without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/window.h"

namespace win {

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// Whether the point lies in the rectangle; the right and bottom edges lie
// outside it.
inline bool PtInRect(const Rect& rect, Point point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShow = 5;
inline constexpr int kSwShowNa = 8;  // shown, not activated
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwRestore = 9;

// Windowed with caption, a borderless window over a monitor, exclusive full
// screen.
enum class WindowFrame { kWindowed, kBorderless, kExclusive };

Bool ShowWindow(Hwnd window, int command);
// The window's visible region in window coordinates; null removes it (the
// whole window shows). This stand-in does not clip to a region: a region of
// at most one pixel in either direction hides the window's picture on the
// screen (the window stays visible to IsWindowVisible), any other region
// shows it whole. False when `window` is not a window.
Bool SetWindowRgn(Hwnd window, const Rect* region, Bool redraw);
// Whether the window has a region, and which.
bool GetWindowRgnBox(Hwnd window, Rect* region);
Bool IsIconic(Hwnd window);
Bool IsWindowVisible(Hwnd window);
Bool SetWindowTextA(Hwnd window, const char* text);
// The title, at most max_chars bytes.
std::string GetWindowTextA(Hwnd window, std::size_t max_chars);
Bool GetWindowRect(Hwnd window, Rect* rect);
Bool MoveWindow(Hwnd window, const Rect& rect);
void SetWindowFrame(Hwnd window, WindowFrame frame);
WindowFrame GetWindowFrame(Hwnd window);

// The window's icon: width x height 32-bit ARGB pixels, rows top down (a
// count that does not match, or none, drops it).
void SetWindowIconPixels(Hwnd window, std::uint32_t width, std::uint32_t height,
                         std::vector<std::uint32_t> argb);

// Mirrors the window's state onto the window system's window (0 unbinds).
void BindWindowDisplay(Hwnd window, std::uint32_t sdl_window_id);

// What a frame holding a window system's window shows of its program window.
struct HostedDisplay {
    const std::string& title;  // UTF-8
    bool visible;
    bool minimised;
    Rect rect;  // the client area on the screen
    WindowFrame frame;
    std::uint32_t icon_width, icon_height;
    const std::vector<std::uint32_t>& icon;  // ARGB, empty for none
};
// A frame (a toolkit top level with a menu bar) that may hold the window
// system's window `sdl_window_id`: while it returns true for a window, the
// display state goes to it instead of the window system's window. Called
// under the display lock, so it must not call back into this interface.
// Null removes it.
using WindowDisplayHost = bool (*)(std::uint32_t sdl_window_id, const HostedDisplay& display);
void SetWindowDisplayHost(WindowDisplayHost host);
// Shows the window's state again (through its host, when one holds it).
void RefreshWindowDisplay(Hwnd window);
// Whether a host holds the window system's window `sdl_window_id` (its own
// position then says nothing of the screen; the window's rectangle does).
bool WindowDisplayHosted(std::uint32_t sdl_window_id);
// The host's frame was moved on the screen: the client area's top left is
// now `client_origin` (the rectangle keeps its size; nothing is mirrored).
void NoteHostedWindowMoved(Hwnd window, Point client_origin);

// The primary screen's size (SM_CXSCREEN, SM_CYSCREEN).
Point PrimaryScreenSize();
// The primary display's distinct modes (width, height), in the window
// system's order.
std::vector<Point> PrimaryDisplayModes();
// The rectangle of display `index`; false when there is no such display.
bool MonitorRect(int index, Rect* rect);
// The display whose rectangle holds most of `rect` (the nearest one).
int MonitorFromRect(const Rect& rect);

// Client and screen coordinates of a window: its client area starts at the
// top left of its rectangle. 0 for a window that does not exist.
Bool ClientToScreen(Hwnd window, Point* point);
Bool ScreenToClient(Hwnd window, Point* point);

// The mouse pointer in screen coordinates; warping moves it.
Point GetCursorPos();
// The event feed's mouse event over one of the program's windows, at `at`
// in screen coordinates: while the pointer stays over them, that is where it
// is (until the next event or warp).
void NotePointerOverWindow(Point at);
// Where the window system's own toolkit reads the pointer, when it runs: it
// asks the server each time, where SDL's answer can be one it cached when
// the pointer last crossed SDL's windows (moves over the toolkit's windows
// do not renew it). The query gives false where it cannot answer (another
// thread); null removes it.
void SetPointerQuery(bool (*query)(Point* at));
Bool SetCursorPos(int x, int y);
// The system cursor over the window: none or the arrow.
void SetArrowCursor(bool arrow);
bool ArrowCursorShown();

// Whether the window system can make colour cursors (a display whose driver
// has cursors; the off-screen driver has none).
bool ColourCursorsAvailable();
// The colour cursor: width x height 32-bit ARGB pixels, rows top to bottom,
// with its hot spot (no pixels drop it). While shown it replaces the system
// cursor over the window. Without a display only the state is kept.
void SetColourCursor(std::uint32_t width, std::uint32_t height, const std::uint32_t* argb,
                     std::uint32_t hot_x, std::uint32_t hot_y);
void ShowColourCursor(bool show);
bool ColourCursorShown();

// Tests: a screen of the given size and modes with one monitor, and a fresh
// state for every window and the pointer.
void SetDisplayForTesting(Point screen, std::vector<Point> modes);
void reset_window_display_for_testing();

}  // namespace win
