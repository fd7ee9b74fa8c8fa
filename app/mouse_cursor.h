// The game's animated mouse cursor from the cursor table "mainCursor.dat":
// a hardware cursor or a software cursor that the frame draws last, the
// cursor state game code chooses, and the automatic glide of the pointer to
// positions menus ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace app {

inline constexpr std::size_t kCursorEntrySize = 360;
inline constexpr int kCursorStates = 16;

struct CursorEntry {
    std::string display_name;
    std::string picture_name;
    std::int32_t cell_width = 0;
    std::int32_t cell_height = 0;
    std::int32_t hot_spot[kCursorStates][2] = {};
    std::int32_t frame_count[kCursorStates] = {};
    std::uint32_t frame_interval_ms[kCursorStates] = {};
};

// The records of a cursor table file; a trailing partial record is ignored.
std::vector<CursorEntry> ParseCursorTable(std::span<const std::uint8_t> bytes);

std::vector<CursorEntry>& cursor_table();
// The image in use ("CursorImage" clamped to the table).
int& cursor_image();

bool UpdateCursor(double dt);
int SetCursorState(int state);
void ReleaseCursor();
bool CanUseHardwareCursor();
void ShowHardwareCursor(bool show, bool force);
// Moves the hardware cursor to (x, y) at once (no device: nothing).
void MoveHardwareCursor(int x, int y);
// The table is empty or the image in use is the Windows arrow ("*").
bool CursorImageIsWindowsCursor();
void AutoMoveCursor(double dt);
// The position the automatic move glides to (client coordinates; -1 none).
void SetCursorTarget(int x, int y);

// The animation frame and column last applied, the applied state.
int cursor_frame();
int cursor_applied_state();
// The hot spot and cell size of the applied image and state.
void CursorDrawInfo(int& hot_x, int& hot_y, int& width, int& height);
// The pointer in client coordinates (screen coordinates in primary full screen).
void CursorClientPosition(int& x, int& y);

// What the cursor needs of the graphics layer: the cursor sheet and the two
// cursor planes.
struct cursor_graphics_t {
    // Loads the sheet of picture (A8R8G8B8 when argb, else A1R5G5B5).
    std::function<bool(const std::string& picture, bool argb)> load_sheet;
    std::function<bool()> sheet_loaded;
    // Copies the sheet's cell (x, y, w, h) into the hardware cursor and sets
    // the hot spot, or into the software cursor plane.
    std::function<bool(int x, int y, int w, int h, int hot_x, int hot_y)> set_hardware_cursor;
    std::function<bool(int x, int y, int w, int h)> set_software_cursor;
    std::function<bool()> software_plane_exists;
    std::function<void()> release;
};

cursor_graphics_t& cursor_graphics();

void reset_mouse_cursor_for_testing();

}  // namespace app
