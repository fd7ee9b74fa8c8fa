// The backlog window: four records of the message history per page over a
// dimmed copy of the scene, a highlighted selection, a scroll bar with up
// and down buttons, and voice marks on records whose voice can be played
// again. While it is open the scenario stands still: recording is off, the
// message windows and menus are hidden and the scenario's timers see a
// token frame time. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/screen_rect.h"
#include "scenario/messages/backlog.h"

class message_font_i;

class CMenu;
class D3DPlane;
class ISprite;
struct frame_input_t;

struct BacklogButton {
    bool enabled = false;
    D3DPlane* plane = nullptr;  // made when first enabled
    bool up = true;
    ScreenRect rect;
};

struct BacklogScrollThumb {
    static constexpr std::int32_t kNotDragging = std::numeric_limits<std::int32_t>::max();
    bool visible = false;
    std::array<D3DPlane*, 3> planes{};  // top cap, middle, bottom cap
    ScreenRect rect;                    // where it is now
    ScreenRect base;                    // at offset 0
    ScreenRect track;
    std::int32_t position = 0;
    std::int32_t range = -1;  // -1 until set
    std::int32_t track_top = 0;
    std::int32_t track_length = 0;
    std::int32_t drag_start = kNotDragging;
    std::int32_t drag_anchor = 0;
    std::int32_t drag_delta = 0;
};

class CBacklogWindow final : public backlog_window_i {
public:
    CBacklogWindow();
    ~CBacklogWindow() override;
    CBacklogWindow(const CBacklogWindow&) = delete;
    CBacklogWindow& operator=(const CBacklogWindow&) = delete;

    bool is_open() const override { return open; }
    const BacklogRecord* visible(int slot) const override;

    // The history position of the record in slot 0's place.
    std::size_t top = 0;
    // Bottom-aligned: empty slots come first.
    std::array<const BacklogRecord*, 4> slots{};
    std::array<std::unique_ptr<ISprite>, 4> voice_marks;
    BacklogButton up_button;
    BacklogButton down_button{false, nullptr, false, {}};
    BacklogScrollThumb thumb;
    bool open = true;
    std::int32_t selection = -1;
    D3DPlane* dim_plane = nullptr;
    double dim_alpha_applied = std::numeric_limits<double>::max();
    D3DPlane* highlight_plane = nullptr;
    double highlight_alpha_applied = std::numeric_limits<double>::max();
    bool highlight_dirty = true;
    std::int32_t last_mouse_x = std::numeric_limits<std::int32_t>::max();
    std::int32_t last_mouse_y = std::numeric_limits<std::int32_t>::max();
    std::vector<CMenu*> hidden_menus;
    double fade = 0;  // seconds left of the fade in or out
    // Message window 0 and 1 were showing, the text-mode mark was visible.
    std::array<bool, 3> saved_visibility{};
    D3DPlane* page_plane = nullptr;  // the page with the scene behind it
    bool page_cached = false;        // the page plane holds the current page
    bool page_plane_tried = false;   // made once; a failure draws the page directly
};

inline constexpr double kBacklogFadeSeconds = 0.2;

// The window object while it is open or fading out; null otherwise.
CBacklogWindow* BacklogWindow();
// Open and no top-level menu is open.
bool IsBacklogWindowActive();

// Opens the window at the oldest page or at the newest (selection on the
// newest record); a window fading out is replaced.
void OpenBacklogWindow(bool at_oldest);
// Closes the window and starts its fade-out; the message windows, the
// text-mode mark and the hidden menus come back.
void CloseBacklogWindow();

// Moves by one step (kind 0 the selection first, 1 scrolling first), a page
// (2) or to the end (3); true when the input was used. Up on a closed
// window may open it (and returns false); down past the newest record
// closes it.
bool BacklogMoveUp(int kind);
bool BacklogMoveDown(int kind);
// Scrolls so that the page starts at `index`; true when the page changed.
bool BacklogScrollTo(std::int32_t index);
// Fills the slots from the top position and makes sure their fonts exist;
// the selection to use (3, or -1 for an empty history).
std::int32_t FillBacklogPage();
void UpdateBacklogScrollBar();

// Slot n holds a record of the open window.
bool HasVisibleRecord(int n);
// Slot n holds a record with a voice that can be played at a positive volume.
bool SlotHasPlayableVoice(int n);

// Once per frame: the fade, the thumb drag, the pointer, wheel, keys and pad
// that move, close or open the window, hover and decide (which plays the
// selected record's voices). `consumed` is the frame's busy flag; `dt`
// becomes the smallest positive double while the window is open, so the
// scenario's timers stand still.
void HandleBacklogInput(ScreenPoint cursor, double& dt, bool& consumed, frame_input_t& input);

// Draws the window over the scene (nothing without a window object); the
// fade-out's end destroys the window here.
void DrawBacklogWindow();
// Draws the four slots at (x, y): names, lines, in the records' fonts.
void DrawBacklogPage(std::int32_t x, std::int32_t y);
// One text of a record drawn shadowed, row by row from (x, y) with rows
// `step` apart; the y after its last row. A message line (`indented`)
// indents every row as the message window does, so that the voice mark
// left of the column covers no glyph; a leading ideographic space counts as
// the indentation only on the line's first row. Names are not indented.
std::int32_t DrawBacklogText(std::int32_t x, std::int32_t y, std::int32_t step,
                             message_font_i* font, std::uint32_t colour, const std::string& text,
                             bool indented);

// Set when a decide played a record's voice again; the frame reads it.
std::int32_t& backlog_voice_replayed();

// The window's geometry on the current screen.
struct backlog_geometry_t {
    ScreenRect content;
    double scale = 1.0;
    std::int32_t glyph = 0;        // F
    std::int32_t line = 0;         // L
    std::int32_t row = 0;          // R
    std::int32_t column_left = 0;  // x0
};
backlog_geometry_t CurrentBacklogGeometry();

// Builds the scroll bar's button and thumb planes from "frame4" for the
// thumb's range; the thumb stays invisible when a plane cannot be made.
void BuildBacklogScrollBar(CBacklogWindow& window);
// Moves the thumb's planes and rectangle to its position or drag offset.
void PlaceBacklogThumb(CBacklogWindow& window);

// Forgets the input repeat state and whether the voice mark's sprite file
// exists (tests).
void reset_backlog_window_for_testing();
