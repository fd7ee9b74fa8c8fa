// The game's animated mouse cursor from the cursor table "mainCursor.dat":
// a hardware cursor or a software cursor that the frame draws last, the
// cursor state game code chooses, and the automatic glide of the pointer to
// positions menus ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/seam.h"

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
// The state game code last asked for (0 while the pointer is not in use).
int RequestedCursorState();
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
// Forgets where the automatic move last put the pointer and how often the
// pointer strayed from it, so that a move made elsewhere is not taken for the
// user's.
void ResetCursorMotion();
// The automatic move ("CursorAutoMove") is on and has a target.
bool CursorGliding();
// Puts the pointer at the client position (x, y) at once.
void WarpCursorToClient(int x, int y);

// The animation frame and column last applied, the applied state.
int cursor_frame();
int cursor_applied_state();
// The hot spot and cell size of the applied image and state.
void CursorDrawInfo(int& hot_x, int& hot_y, int& width, int& height);
// The pointer in client coordinates (screen coordinates in primary full screen).
void CursorClientPosition(int& x, int& y);

// The frame's software cursor step: while the software cursor plane exists
// and dialog-box mode is off, draws it unscaled in white at the pointer minus
// the hot spot, with alpha blending set again first. The pointer is in client
// coordinates unless the program is full screen on the primary adapter.
void DrawSoftwareCursor();

// What the cursor needs of the graphics layer, which lives above it: the
// cursor sheet and the two cursor planes. Main thread only.
class cursor_graphics_i {
public:
    virtual ~cursor_graphics_i() = default;
    // Loads the picture named `picture` from the pictures category as the
    // sheet (A8R8G8B8 when argb, else A1R5G5B5); false when it cannot.
    virtual bool load_sheet(const std::string& picture, bool argb) = 0;
    virtual bool sheet_loaded() = 0;
    // Copies the sheet's cell (x, y, w, h) into the hardware cursor and makes
    // it the device's cursor with the hot spot, or into the software cursor
    // plane; false after the failure was logged.
    virtual bool set_hardware_cursor(int x, int y, int w, int h, int hot_x, int hot_y) = 0;
    virtual bool set_software_cursor(int x, int y, int w, int h) = 0;
    virtual bool software_plane_exists() = 0;
    // Draws the software cursor plane unscaled in white, its top left at (x, y).
    virtual void draw_software_cursor(int x, int y) = 0;
    // Releases the planes and the sheet.
    virtual void release() = 0;
};

// Registers the graphics layer's implementation (null empties the seam).
void set_cursor_graphics(cursor_graphics_i* graphics);
// The registered implementation, else one without a sheet or planes.
cursor_graphics_i& cursor_graphics();
const vessik::core::seam_base_t& cursor_graphics_seam();

void reset_mouse_cursor_for_testing();

}  // namespace app
