/*
 * Decides where the main window sits and carries out switches between windowed, exclusive and
 * borderless full screen. A switch goes through _ChangeScreen, which gives the device its new
 * presentation, lets ApplyScreenMode frame and move the window, resets the device and then
 * corrects the position. That order counts, because ApplyScreenMode asks the device whether it is
 * windowed. The windowed position lives in the "WindowRect" registry value, which ties the
 * placement functions together across switches and runs. The base size, windowed flag and failure
 * request are file-level state handed out by reference, so callers can change them directly.
 */
#include "app/screen_mode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/mouse_cursor.h"
#include "core/input_device.h"
#include "core/log.h"
#include "core/registry_values.h"
#include "core/result_text.h"
#include "platform/win/byte_order.h"
#include "platform/win/hresult.h"
#include "platform/win/message_queue.h"
#include "platform/win/registry.h"

namespace app {
namespace {

// Follows the placement ApplyScreenMode last made; _ChangeScreen puts it back by hand when the
// device reset fails.
std::uint8_t g_windowed = 1;
screen_size_t g_base;
// _ChangeScreen writes this only when the device reset fails. A successful switch leaves an
// earlier value standing, so clearing it is up to whoever reads it.
int g_request = 0;
win::Rect g_full_screen_rect{0, 0, 0, 0};
bool g_full_screen_rect_set = false;

// Remembers the default size for one screen size. The initial -1, -1 matches no real screen, so
// the first query computes the size.
struct default_cache_t {
    win::Point screen{-1, -1};
    screen_size_t result;
};
default_cache_t g_default_cache;

// One candidate for the default size, measured against the 1280x720 base picture. An area_ratio of
// 1 means the mode has exactly the shape of that picture; larger values mean more unused area
// around it.
struct DisplayModeInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    double aspect = 0;
    double scale = 0;
    std::int32_t integer_scale = 0;
    double area_ratio = 0;
};

// Succeeds only when exactly 16 bytes are stored; on any other size `rect` stays untouched and the
// caller keeps its own default.
bool ReadStoredWindowRect(win::Rect& rect) {
    std::uint8_t bytes[16];
    win::Dword size = 0;
    if (!read_registry_value(L"main", win::kHkeyCurrentUser, "WindowRect", bytes, sizeof bytes,
                             &size) ||
        size != sizeof bytes) {
        return false;
    }
    rect = {win::ReadLeI32(bytes), win::ReadLeI32(bytes + 4), win::ReadLeI32(bytes + 8),
            win::ReadLeI32(bytes + 12)};
    return true;
}

// Writes left, top, right, bottom as little-endian 32-bit values, the layout ReadStoredWindowRect
// expects. Negative coordinates survive the round trip through the unsigned casts.
void StoreWindowRect(const win::Rect& rect) {
    std::uint8_t bytes[16];
    win::WriteLe32(bytes, static_cast<std::uint32_t>(rect.left));
    win::WriteLe32(bytes + 4, static_cast<std::uint32_t>(rect.top));
    win::WriteLe32(bytes + 8, static_cast<std::uint32_t>(rect.right));
    win::WriteLe32(bytes + 12, static_cast<std::uint32_t>(rect.bottom));
    write_registry_value(L"main", win::kHkeyCurrentUser, "WindowRect", win::kRegBinary, bytes,
                         sizeof bytes);
}

// Byte order of the pair as stored: width then height, each little-endian.
struct PairBytesLess {
    // This is not numeric order: 256 is stored as 00 01 00 00 and so sorts before 1, stored as 01
    // 00 00 00. The order matters because it decides which of two equally good modes
    // ChooseDefaultSize meets first.
    bool operator()(const std::pair<std::int32_t, std::int32_t>& a,
                    const std::pair<std::int32_t, std::int32_t>& b) const {
        std::uint8_t left[8], right[8];
        win::WriteLe32(left, static_cast<std::uint32_t>(a.first));
        win::WriteLe32(left + 4, static_cast<std::uint32_t>(a.second));
        win::WriteLe32(right, static_cast<std::uint32_t>(b.first));
        win::WriteLe32(right + 4, static_cast<std::uint32_t>(b.second));
        return std::memcmp(left, right, 8) < 0;
    }
};

// Moves the records that pass to the front, walking from the front and
// swapping each failing record with the last passing one from the back.
template <typename Test>
std::size_t Partition(std::vector<DisplayModeInfo>& records, Test test) {
    // Records before `first` pass and those from `last` on fail. With fail, pass, pass the outer
    // two are swapped and the result is 2. The order within the groups is not kept.
    std::size_t first = 0, last = records.size();
    while (true) {
        while (first < last && test(records[first])) ++first;
        while (first < last && !test(records[last - 1])) --last;
        if (first >= last) return first;
        std::swap(records[first], records[last - 1]);
        ++first;
        --last;
    }
}

// Picks the largest whole multiple of 1280x720 that fits below the screen size, preferring modes
// whose shape wastes the least area. Falls back to 1280x720 on screens narrower than 2560 or when
// no mode qualifies.
screen_size_t ChooseDefaultSize(win::Point screen) {
    screen_size_t result{1280, 720};
    if (screen.x < 2560) return result;
    std::set<std::pair<std::int32_t, std::int32_t>, PairBytesLess> pairs;
    for (const win::Point& mode : win::PrimaryDisplayModes()) pairs.insert({mode.x, mode.y});
    std::vector<DisplayModeInfo> records;
    for (const auto& [width, height] : pairs) {
        // A candidate must be smaller than the screen in both directions, so the screen's own mode
        // is never chosen.
        if (width >= screen.x || height >= screen.y || width <= 1280) continue;
        DisplayModeInfo info;
        info.width = width;
        info.height = height;
        info.aspect = static_cast<double>(width) / height;
        // The tighter direction limits the scale: 2560x1600 gives min(2.22, 2.0) = 2.0. The 0.1
        // added below lets a mode just short of a whole multiple still count as that multiple.
        info.scale = std::min(height / 720.0, width / 1280.0);
        info.integer_scale = static_cast<std::int32_t>(std::floor(info.scale + 0.1));
        if (info.integer_scale < 2) continue;
        info.area_ratio = static_cast<double>(width) * height /
                          std::max(std::ldexp(1.0, -52), (info.scale * 1280) * (info.scale * 720));
        records.push_back(info);
    }
    // Widens the allowed distance from the nearest half step until some record passes. A scale of
    // 2.12 lies 0.12 from 2.0 and is kept at the third step, 0.15. No scale is further than 0.25
    // from a half step, so a non-empty list never runs out of steps.
    for (int step = 1; step <= 10; ++step) {
        const double tolerance = 0.05 * step;
        const std::size_t kept = Partition(records, [tolerance](const DisplayModeInfo& info) {
            return std::fabs(std::round(2 * info.scale) / 2 - info.scale) <= tolerance;
        });
        if (kept > 0) {
            records.resize(kept);
            break;
        }
    }
    if (records.empty()) return result;
    std::int32_t largest = 0;
    for (const DisplayModeInfo& info : records) largest = std::max(largest, info.integer_scale);
    // At least one record holds the largest value, so the list cannot become empty and front()
    // below is valid.
    records.resize(Partition(
        records, [largest](const DisplayModeInfo& info) { return info.integer_scale == largest; }));
    const DisplayModeInfo* best = &records.front();
    for (const DisplayModeInfo& info : records) {
        // 2560x1440 has the ratio 1.0 and beats 2560x1600 with 1.11. The strict comparison keeps
        // the earlier record on a tie.
        if (info.area_ratio < best->area_ratio) best = &info;
    }
    return {best->width, best->height};
}

// The lower bound is applied last, so it wins if the bounds cross.
int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Negative results are errors and 1 is a warning; other results are not logged.
void LogDialogBoxResult(bool on, int result) {
    if (result < 0 || result == 1) {
        std::string text;
        log_printf("EnableDialogBox(%s): %s: %s", on ? "true" : "false",
                   result < 0 ? "error" : "warning", hresult_text(text, result));
    }
}

}  // namespace

std::uint8_t& windowed_flag() {
    return g_windowed;
}
screen_size_t& base_screen_size() {
    return g_base;
}
int& screen_change_request() {
    return g_request;
}

// Filled from the primary screen on first use and then kept, so a later change of the screen size
// does not alter it. Callers may write through the reference, and the next borderless switch uses
// what they wrote.
win::Rect& full_screen_window_rect() {
    if (!g_full_screen_rect_set) {
        const win::Point screen = win::PrimaryScreenSize();
        g_full_screen_rect = {0, 0, screen.x, screen.y};
        g_full_screen_rect_set = true;
    }
    return g_full_screen_rect;
}

win::Rect GetMonitorRect(int monitor) {
    win::Rect rect;
    if (monitor >= 0 && win::MonitorRect(monitor, &rect)) return rect;
    const win::Point screen = win::PrimaryScreenSize();
    return {0, 0, screen.x, screen.y};
}

// The cache is keyed by the primary screen's size alone, so the display modes are listed again
// only after that size changes.
screen_size_t GetDefaultScreenSize() {
    const win::Point screen = win::PrimaryScreenSize();
    if (screen.x == g_default_cache.screen.x && screen.y == g_default_cache.screen.y)
        return g_default_cache.result;
    g_default_cache.result = ChooseDefaultSize(screen);
    g_default_cache.screen = screen;
    return g_default_cache.result;
}

win::Rect WindowedRect() {
    // Decorations lie outside the window's size with this window system, so
    // the window size is the client size.
    const int width = g_base.width;
    const int height = g_base.height;
    const win::Point screen = win::PrimaryScreenSize();
    win::Rect rect{(screen.x - width) / 2, (screen.y - height) / 2, 0, 0};
    win::Rect stored;
    if (ReadStoredWindowRect(stored)) rect = stored;
    // Only the stored left and top count, since the size is always the base size. On a 1920x1080
    // screen with a 1280x720 base, a stored left of 1000 becomes 640. A window larger than the
    // screen starts at 0.
    rect.left = Clamp(rect.left, 0, std::max(0, screen.x - width));
    rect.top = Clamp(rect.top, 0, std::max(0, screen.y - height));
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    return rect;
}

// Needs the device's new presentation to be set already. Without a device modes 0 and 1 both end
// up windowed; mode 2 is borderless whatever the device reports.
void ApplyScreenMode(int mode) {
    frame_device_i* device = frame_device();
    const bool presentation_windowed = device == nullptr || device->Windowed();
    const bool windowed = mode != 2 && presentation_windowed;
    const win::Hwnd window = main_window();
    win::Rect rect;
    if (windowed) {
        rect = WindowedRect();
        // Storing the corrected rectangle matters because KeepWindowOnMonitor reads the position
        // back from the registry after the reset.
        StoreWindowRect(rect);
        win::SetWindowFrame(window, win::WindowFrame::kWindowed);
    } else if (mode == 2) {
        rect = full_screen_window_rect();
        win::SetWindowFrame(window, win::WindowFrame::kBorderless);
    } else {
        rect = {0, 0, g_base.width, g_base.height};
        if (mode == 1) {
            const win::Rect monitor = GetMonitorRect(0);
            rect = {monitor.left, monitor.top, monitor.left + g_base.width,
                    monitor.top + g_base.height};
        }
        win::SetWindowFrame(window, win::WindowFrame::kExclusive);
    }
    win::MoveWindow(window, rect);
    win::ShowWindow(window, win::kSwShowNormal);
    g_windowed = windowed ? 1 : 0;
}

// Takes the size and the monitor from the window as it is now, but the position from the registry.
// A position stored for another monitor is therefore pulled onto the current one.
void KeepWindowOnMonitor() {
    if (g_windowed == 0) return;
    const win::Hwnd window = main_window();
    win::Rect rect;
    if (!win::GetWindowRect(window, &rect)) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const win::Rect monitor = GetMonitorRect(win::MonitorFromRect(rect));
    const win::Point screen = win::PrimaryScreenSize();
    int left = (screen.x - width) / 2;
    int top = (screen.y - height) / 2;
    win::Rect stored;
    if (ReadStoredWindowRect(stored)) {
        left = stored.left;
        top = stored.top;
    }
    // The near edge wins for an oversized window: a width of 2560 on a 1920 monitor at 0 gives
    // min(left, -640), then max with 0, so the left edge stays visible.
    left = std::max(monitor.left, std::min(left, monitor.right - width));
    top = std::max(monitor.top, std::min(top, monitor.bottom - height));
    win::MoveWindow(window, {left, top, left + width, top + height});
}

void PlaceFullScreenWindow() {
    frame_device_i* device = frame_device();
    if (device == nullptr || !device->RendersFullScreen()) return;
    const win::Hwnd window = main_window();
    win::Rect rect;
    if (!win::GetWindowRect(window, &rect)) return;
    const win::Rect monitor = GetMonitorRect(0);
    // The reset is costly and needed only after a move, so a window already at the monitor's
    // corner is left alone.
    if (rect.left != monitor.left || rect.top != monitor.top) {
        win::MoveWindow(window, {monitor.left, monitor.top, monitor.left + rect.right - rect.left,
                                 monitor.top + rect.bottom - rect.top});
        device->Reset();
    }
}

// Returns false without touching the window or the request when the device cannot switch now; a
// failed reset also returns false but records the request.
bool _ChangeScreen(int mode) {
    frame_device_i* device = frame_device();
    const bool full_screen_device = device != nullptr && device->RendersFullScreen();
    // Borderless mode is kept only if the device renders full screen at this point; otherwise the
    // request becomes windowed.
    if (mode == 2 && !full_screen_device) mode = 0;
    // The main window has no menu bar in full screen here, so no menu holds
    // dialog-box mode that the switch would have to give back.
    if (full_screen_device && !device->CanRenderWindowed()) return false;
    if (device != nullptr && device->TestCooperativeLevel() == kErrDeviceLost) return false;
    // Input is let go only after the early refusals above, which therefore leave it as it was.
    vessik::core::input_device().set_acquire(vessik::core::kAllInputDevices, false);
    // Must be read before SetPresentation changes it, as the failure path restores this value.
    const bool was_windowed = device == nullptr || device->Windowed();
    int width = g_base.width, height = g_base.height;
    if (mode == 2) {
        const win::Rect& rect = full_screen_window_rect();
        width = rect.right - rect.left;
        height = rect.bottom - rect.top;
    }
    // Only mode 1 is an exclusive presentation. Mode 2 presents into a window, with the size of
    // the full-screen rectangle instead of the base size.
    if (device != nullptr) device->SetPresentation(mode != 1, width, height);
    ApplyScreenMode(mode);
    if (device != nullptr && win::Failed(device->Reset())) {
        device->SetPresentation(was_windowed, width, height);
        // ApplyScreenMode has already set the flag for the new mode, so it has to be taken back.
        g_windowed = was_windowed ? 1 : 0;
        g_request = mode != 0 ? 1 : -1;
        return false;
    }
    // The first call does nothing in full screen, the second nothing unless the device renders
    // full screen, so both can run after any switch.
    KeepWindowOnMonitor();
    PlaceFullScreenWindow();
    LogDialogBoxResult(true, SetDialogBoxMode(true));
    LogDialogBoxResult(false, SetDialogBoxMode(false));
    if (vessik::core::input_device_seam().registered())
        win::PostMessage(main_window(), kMessageInputResume, 0, 0);
    return true;
}

bool ToggleScreenMode() {
    // Saved before the switch because the window moves during it, and SaveWindowRect refuses once
    // the flag says full screen. The way back reads this position.
    if (g_windowed != 0) SaveWindowRect();
    return _ChangeScreen(g_windowed != 0 ? 1 : 0);
}

bool IsPrimaryFullScreen() {
    return g_windowed == 0;
}

void SaveWindowRect() {
    const win::Hwnd window = main_window();
    // A minimised or hidden window has no position worth returning to, so the last stored one is
    // kept.
    if (window == nullptr || g_windowed == 0 || win::IsIconic(window) ||
        !win::IsWindowVisible(window)) {
        return;
    }
    win::Rect rect;
    if (win::GetWindowRect(window, &rect)) StoreWindowRect(rect);
}

void reset_screen_mode_for_testing() {
    g_windowed = 1;
    g_base = {};
    g_request = 0;
    // Clearing the flag is enough; the next full_screen_window_rect call fills the rectangle
    // afresh.
    g_full_screen_rect_set = false;
    g_default_cache = {};
}

}  // namespace app
