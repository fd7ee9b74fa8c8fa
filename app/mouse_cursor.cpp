/*
 * Keeps one cursor state, g_cursor, and brings the visible cursor in line with it once
 * UpdateCursor runs. Game code stores a requested state and may change the image index;
 * UpdateCursor turns these and the elapsed time into a column and row of the cursor sheet and
 * touches the graphics layer only when something differs from what was last applied. ReleaseCursor
 * drops the sheet and marks nothing as applied, which forces the next update to build the cursor
 * again. The glide part uses the same struct but runs separately: SetCursorTarget gives it a goal
 * and AutoMoveCursor warps the pointer there in fixed time steps.
 */
#include "app/mouse_cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/dialog_box_mode.h"
#include "app/disguise.h"
#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "platform/win/byte_order.h"
#include "platform/win/window_display.h"

namespace app {
namespace {

// The requested and wanted fields hold what callers asked for, the applied ones what was last put
// into effect; UpdateCursor and ApplyVisibility work from the difference.
struct cursor_state_t {
    int applied_image = -1;
    int requested_state = 0;
    // 4 means that no state is applied, so UpdateCursor cannot take its early return and builds
    // the cursor anew.
    int applied_state = 4;
    double time = 0;
    int frame = 0;
    bool wanted_visible = false;
    bool applied_visible = false;
    // Automatic move.
    int target_x = -1, target_y = -1;
    // Where the glide last put the pointer, with fractions kept so that rounding does not add up;
    // a negative last_x means that no step has been made yet.
    double last_x = -1, last_y = -1;
    int deviations = 0;
    double accumulator = 0;
    // The last cursor picture that could not be read: it is not read again,
    // so that a missing picture is not looked for and logged every frame.
    std::string unreadable_picture;
};

cursor_state_t g_cursor;
int g_image = 0;

// A program without a graphics layer: no sheet loads and no plane exists.
class no_cursor_graphics_t final : public cursor_graphics_i {
public:
    bool load_sheet(const std::string&, bool) override { return false; }
    bool sheet_loaded() override { return false; }
    bool set_hardware_cursor(int, int, int, int, int, int) override { return false; }
    bool set_software_cursor(int, int, int, int) override { return false; }
    bool software_plane_exists() override { return false; }
    void draw_software_cursor(int, int) override {}
    void release() override {}
};

no_cursor_graphics_t no_cursor_graphics;
vessik::core::seam_t<cursor_graphics_i> graphics_seam{"cursor graphics", &no_cursor_graphics};

// One sixtieth of a second. The glide advances in whole steps of this length, so its pace does not
// depend on the frame rate.
constexpr double kGlideStep = 0.016666666666666666;

// Reads a fixed-width field up to its first NUL. A field that is filled completely has no NUL and
// is taken whole, without reading into the next one.
std::string FixedText(const std::uint8_t* bytes, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return std::string(text, std::find(text, text + size, '\0'));
}

// The index is checked at each use because cursor_image() hands out a writable reference and the
// table can be empty; null stands for no usable record.
const CursorEntry* CurrentEntry() {
    const std::vector<CursorEntry>& table = cursor_table();
    if (g_image < 0 || static_cast<std::size_t>(g_image) >= table.size()) return nullptr;
    return &table[static_cast<std::size_t>(g_image)];
}

// A missing record counts as the Windows cursor. UpdateCursor relies on this: once it is ruled
// out, the entry is known not to be null.
bool IsWindowsCursor(const CursorEntry* entry) {
    return entry == nullptr || (!entry->picture_name.empty() && entry->picture_name[0] == '*');
}

// "CursorSpeed" outside 1..4 would divide by zero or glide away forever.
double GlideSpeed() {
    return std::clamp(settings_values().CursorSpeed, 1, 4);
}

// The device is told only about a change unless forced. Asking for visibility is not enough: state
// 0 and the Windows cursor keep the device's cursor hidden, while wanted_visible remembers the
// wish until they end.
void ApplyVisibility(bool force) {
    const CursorEntry* entry = CurrentEntry();
    const bool effective =
        !IsWindowsCursor(entry) && g_cursor.applied_state != 0 && g_cursor.wanted_visible;
    if (effective == g_cursor.applied_visible && !force) return;
    g_cursor.applied_visible = effective;
    if (frame_device_i* device = frame_device()) device->ShowCursor(effective);
}

// Gives the corner of the window's rectangle on the screen. Both offsets stay 0 in primary full
// screen or on failure, so callers can ignore the result and simply work in screen coordinates.
bool WindowOffset(int& left, int& top) {
    left = top = 0;
    if (IsPrimaryFullScreen()) return false;
    win::Rect rect;
    if (!win::GetWindowRect(main_window(), &rect)) return false;
    left = rect.left;
    top = rect.top;
    return true;
}

}  // namespace

// A record is 64 bytes of display name, 32 of picture name, two sizes of 4 bytes, then 16 hot
// spots and 16 pairs of frame count and interval of 8 bytes each: 104 + 128 + 128 = 360. For state
// 15 the last field starts at 236 + 120 = 356 and ends exactly at the record's end.
std::vector<CursorEntry> ParseCursorTable(std::span<const std::uint8_t> bytes) {
    std::vector<CursorEntry> table;
    for (std::size_t at = 0; at + kCursorEntrySize <= bytes.size(); at += kCursorEntrySize) {
        const std::uint8_t* record = bytes.data() + at;
        CursorEntry entry;
        entry.display_name = FixedText(record, 64);
        entry.picture_name = FixedText(record + 64, 32);
        entry.cell_width = win::ReadLeI32(record + 96);
        entry.cell_height = win::ReadLeI32(record + 100);
        for (int s = 0; s < kCursorStates; ++s) {
            entry.hot_spot[s][0] = win::ReadLeI32(record + 104 + 8 * s);
            entry.hot_spot[s][1] = win::ReadLeI32(record + 108 + 8 * s);
            entry.frame_count[s] = win::ReadLeI32(record + 232 + 8 * s);
            entry.frame_interval_ms[s] =
                static_cast<std::uint32_t>(win::ReadLeI32(record + 236 + 8 * s));
        }
        table.push_back(std::move(entry));
    }
    return table;
}

std::vector<CursorEntry>& cursor_table() {
    static std::vector<CursorEntry> table;
    return table;
}

// A new value takes effect at the next UpdateCursor, which sees that it differs from applied_image
// and releases the old sheet.
int& cursor_image() {
    return g_image;
}

void CursorClientPosition(int& x, int& y) {
    const win::Point point = win::GetCursorPos();
    int left = 0, top = 0;
    WindowOffset(left, top);
    x = point.x - left;
    y = point.y - top;
}

// Returns false only when the picture could not be loaded or its cell not copied. With nothing to
// change, or with the pointer outside the window, it returns true without touching the cursor.
bool UpdateCursor(double dt) {
    const win::Hwnd window = main_window();
    if (windowed_flag() != 0 && window != nullptr) {
        win::Rect rect;
        const win::Point point = win::GetCursorPos();
        if (win::GetWindowRect(window, &rect) && (point.x < rect.left || point.x >= rect.right ||
                                                  point.y < rect.top || point.y >= rect.bottom)) {
            return true;
        }
    }
    if (g_image != g_cursor.applied_image) {
        // ReleaseCursor sets the requested state to 4, so the caller's request is carried across
        // the change of image.
        const int requested = g_cursor.requested_state;
        ReleaseCursor();
        g_cursor.requested_state = requested;
    }
    const int state = active_disguise() != nullptr ? 0 : g_cursor.requested_state;
    // The sheet has one column per state. State 4 is the marker for nothing applied and borrows
    // column 0; other values are clamped to 0..15 to stay inside the entry's arrays.
    const int column = state == 4 ? 0 : std::clamp(state, 0, kCursorStates - 1);
    const CursorEntry* entry = CurrentEntry();
    const bool windows_cursor = IsWindowsCursor(entry);
    int previous = 0, frame = 0;
    if (!windows_cursor) {
        const int count = entry->frame_count[column];
        const double interval = entry->frame_interval_ms[column] / 1000.0;
        if (count < 2 || interval <= 0) {
            g_cursor.time += dt;
        } else {
            // The row is worked out before and after adding dt, so a difference means a new
            // picture is due. With 4 frames of 100 ms, time 0.39 and dt 0.02 give row 3 before and
            // 4 mod 4 = 0 after.
            previous = static_cast<int>(std::fmod(std::floor(g_cursor.time / interval), count));
            g_cursor.time += dt;
            frame = static_cast<int>(std::fmod(std::floor(g_cursor.time / interval), count));
        }
    }
    if (g_image == g_cursor.applied_image && g_cursor.applied_state != 4 &&
        g_cursor.applied_state == state && previous == frame) {
        return true;
    }
    if (windows_cursor) {
        win::SetArrowCursor(state != 0 && state != 4);
    } else if (frame_device() != nullptr) {
        cursor_graphics_i& graphics = cursor_graphics();
        const bool argb = CanUseHardwareCursor();
        // The sheet stays loaded until ReleaseCursor, so the picture is read once per image and
        // not for each frame of the animation.
        if (!graphics.sheet_loaded() && (entry->picture_name == g_cursor.unreadable_picture ||
                                         !graphics.load_sheet(entry->picture_name, argb))) {
            // Without a graphics layer nothing was read, so nothing is known.
            if (graphics_seam.registered()) g_cursor.unreadable_picture = entry->picture_name;
            // Falls back to the first record of the table, which the next call tries.
            g_image = 0;
            return false;
        }
        // The cell's corner, from sizes the table file gives: a cell that
        // lies past any possible sheet is a cell that cannot be copied.
        const std::int64_t x = std::int64_t{column} * entry->cell_width;
        // Multiplied in 64 bits because the sizes come from a file: row 20 of cells 200000000 high
        // gives 4000000000, which an int cannot hold.
        const std::int64_t y = std::int64_t{frame} * entry->cell_height;
        const bool in_range = entry->cell_width > 0 && entry->cell_height > 0 &&
                              x <= std::numeric_limits<int>::max() &&
                              y <= std::numeric_limits<int>::max();
        const bool copied =
            in_range &&
            (argb ? graphics.set_hardware_cursor(
                        static_cast<int>(x), static_cast<int>(y), entry->cell_width,
                        entry->cell_height, entry->hot_spot[column][0], entry->hot_spot[column][1])
                  : graphics.set_software_cursor(static_cast<int>(x), static_cast<int>(y),
                                                 entry->cell_width, entry->cell_height));
        if (!copied) {
            // Releasing sets applied_state to 4, so the next call tries again. It also drops the
            // requested state, so column 0 is used until SetCursorState is called with another
            // one.
            ReleaseCursor();
            return false;
        }
    }
    g_cursor.frame = frame;
    g_cursor.applied_image = g_image;
    g_cursor.applied_state = state;
    ApplyVisibility(false);
    return true;
}

// State 4 is a command: it rebuilds the cursor at once with the request left as it was, and
// returns 1 on success. Any other state is only stored for the next UpdateCursor and returns 0.
int SetCursorState(int state) {
    if (state == 4) {
        g_cursor.applied_state = 4;
        return UpdateCursor(0.0) ? 1 : 0;
    }
    g_cursor.requested_state = state;
    return 0;
}

int RequestedCursorState() {
    return g_cursor.requested_state;
}

// wanted_visible, unreadable_picture and the glide fields are kept. applied_visible is cleared so
// that the next ApplyVisibility shows a rebuilt cursor again if it is still wanted.
void ReleaseCursor() {
    cursor_graphics().release();
    g_cursor.requested_state = 4;
    g_cursor.applied_state = 4;
    g_cursor.applied_visible = false;
    g_cursor.time = 0;
    g_cursor.frame = 0;
    win::SetArrowCursor(false);
}

bool CanUseHardwareCursor() {
    frame_device_i* device = frame_device();
    return settings_values().HWCursor != 0 && device != nullptr && device->SupportsColourCursor();
}

void ShowHardwareCursor(bool show, bool force) {
    g_cursor.wanted_visible = show;
    ApplyVisibility(force);
}

void MoveHardwareCursor(int x, int y) {
    if (frame_device_i* device = frame_device()) device->SetCursorPosition(x, y);
}

bool CursorImageIsWindowsCursor() {
    return IsWindowsCursor(CurrentEntry());
}

void SetCursorTarget(int x, int y) {
    g_cursor.target_x = x;
    g_cursor.target_y = y;
}

void ResetCursorMotion() {
    g_cursor.last_x = g_cursor.last_y = -1;
    g_cursor.deviations = 0;
}

bool CursorGliding() {
    return settings_values().CursorAutoMove != 0 && g_cursor.target_x >= 0;
}

void WarpCursorToClient(int x, int y) {
    int left = 0, top = 0;
    WindowOffset(left, top);
    win::SetCursorPos(x + left, y + top);
}

// Each step covers 1/speed of the distance left. At speed 4 a glide from 0 to 100 goes to 25, then
// 43.75, and jumps to the target once a step would be shorter than one pixel; speed 1 arrives in a
// single step.
void AutoMoveCursor(double dt) {
    if (g_cursor.target_x < 0) return;
    const auto end = [] {
        g_cursor.deviations = 0;
        g_cursor.last_x = g_cursor.last_y = -1;
        g_cursor.target_x = g_cursor.target_y = -1;
    };
    if (settings_values().CursorAutoMove == 0) {
        end();
        return;
    }
    const double speed = GlideSpeed();
    g_cursor.accumulator += dt;
    // A long frame runs several steps in one call, and the remainder of less than a step waits for
    // the next call.
    while (g_cursor.accumulator >= kGlideStep) {
        g_cursor.accumulator -= kGlideStep;
        int x = 0, y = 0;
        CursorClientPosition(x, y);
        // The target stays set on arrival, so a pointer that leaves it later is handled again;
        // here only end() clears it.
        if (x == g_cursor.target_x && y == g_cursor.target_y) {
            g_cursor.accumulator = 0;
            return;
        }
        if (g_cursor.last_x >= 0) {
            // Must round exactly as the warp below does, or the glide's own move would read back
            // as a deviation: 43.75 is both set and expected as 44.
            const int expected_x = static_cast<int>(g_cursor.last_x + 0.5);
            const int expected_y = static_cast<int>(g_cursor.last_y + 0.5);
            // The first mismatch is tolerated and the glide goes on from its own position. The
            // second ends it, even if steps in between matched, because the count is not reset by
            // a match.
            if ((x != expected_x || y != expected_y) && ++g_cursor.deviations >= 2) {
                g_cursor.accumulator = 0;
                end();
                return;
            }
        } else {
            g_cursor.last_x = x;
            g_cursor.last_y = y;
        }
        const auto glide = [speed](double last, int target) {
            const double step = (target - last) / speed;
            return std::fabs(step) >= 1 ? last + step : static_cast<double>(target);
        };
        g_cursor.last_x = glide(g_cursor.last_x, g_cursor.target_x);
        g_cursor.last_y = glide(g_cursor.last_y, g_cursor.target_y);
        WarpCursorToClient(static_cast<int>(g_cursor.last_x + 0.5),
                           static_cast<int>(g_cursor.last_y + 0.5));
    }
}

int cursor_frame() {
    return g_cursor.frame;
}
int cursor_applied_state() {
    return g_cursor.applied_state;
}

void CursorDrawInfo(int& hot_x, int& hot_y, int& width, int& height) {
    hot_x = hot_y = width = height = 0;
    const CursorEntry* entry = CurrentEntry();
    if (entry == nullptr) return;
    // Picks the column as UpdateCursor does, so the hot spot belongs to the cell that is shown.
    const int state = g_cursor.applied_state == 4 ? 0 : std::clamp(g_cursor.applied_state, 0, 15);
    hot_x = entry->hot_spot[state][0];
    hot_y = entry->hot_spot[state][1];
    width = entry->cell_width;
    height = entry->cell_height;
}

void DrawSoftwareCursor() {
    frame_device_i* device = frame_device();
    if (device == nullptr || !cursor_graphics().software_plane_exists() || dialog_box_mode() != 0)
        return;
    int x = 0, y = 0;
    CursorClientPosition(x, y);
    // A negative position lies left of or above the window, where nothing is drawn.
    if (x < 0 || y < 0) return;
    int hot_x = 0, hot_y = 0, width = 0, height = 0;
    CursorDrawInfo(hot_x, hot_y, width, height);
    device->SetAlphaBlend();
    // The hot spot has to land on the pointer: at (100, 80) with hot spot (4, 2) the plane is
    // drawn from (96, 78).
    cursor_graphics().draw_software_cursor(x - hot_x, y - hot_y);
}

void set_cursor_graphics(cursor_graphics_i* graphics) {
    graphics_seam.set(graphics);
}

cursor_graphics_i& cursor_graphics() {
    return *graphics_seam.get();
}

const vessik::core::seam_base_t& cursor_graphics_seam() {
    return graphics_seam;
}

void reset_mouse_cursor_for_testing() {
    g_cursor = {};
    g_image = 0;
    cursor_table().clear();
}

}  // namespace app
