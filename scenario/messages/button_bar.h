// The button bar on message window 0's frame: SKIP, AUTO, LOG, MENU, SAVE,
// QSAVE, LOAD and QLOAD, each a sprite sharing the frame's data with one
// animation per state; when each is enabled, hover and press by mouse and
// keys, what each does, the optional auto-hide slide and the parking of the
// cursor beside the bar. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/device/screen_rect.h"
#include "scenario/player/scenario_frame.h"

class ISprite;

inline constexpr int kButtonCount = 8;
inline constexpr int kNoButton = 8;
// Not a button: the advance query and the replay to the next stop.
inline constexpr int kAdvanceButton = 9;
inline constexpr int kLogButton = 2;

// Button states: 0 normal, 1 hover, 2 pressed, 3 latched (SKIP while
// skipping, AUTO in auto mode).
struct button_bar_t {
    std::array<std::unique_ptr<ISprite>, kButtonCount> sprites;
    std::array<std::int32_t, kButtonCount> states{};
    std::array<bool, kButtonCount> enabled{true, true, true, true, true, true, true, true};
    std::array<ScreenRect, kButtonCount> rects;  // left 0x7FFFFFFF: not computed
    ScreenRect bounds;
    // 0 not known, 1 upper part (hides up), 2 lower (down), -1 right half
    // (right), -2 left half (left).
    std::int32_t side = 0;
    ScreenRect hot_zone;
    double visibility = 1.0;  // 1 in place; also the sprites' opacity
    std::int32_t pressed = kNoButton;
    KeyRepeat key_repeat;  // of the bar's left and right keys
};
button_bar_t& button_bar();

// Forgets the cached rectangles, union, side and hot zone (the frame is
// rebuilt).
void ResetButtonBarCache();
// Makes the eight sprites anew from the frame sprite file `sprite_name`,
// in the animations of their current states, at `scale`, placed for the
// bar's visibility.
void BuildButtonBar(const std::string& sprite_name, double scale);
// Releases the sprites (the presentation reset); states and enabled flags stay.
void ReleaseButtonBar();

// Starts the animation "NAME_STATE" ("DISABLE" for a disabled button).
void ApplyButtonAnimation(int i);
// False for a bad index or state or no change; a hover plays "se004" on an
// enabled button when no mode latches it.
bool SetButtonState(int i, std::int32_t state);
// The button's rectangle, from the cache or its sprite's current frame;
// false (and, unless `keep`, the empty rectangle cached) without one.
bool GetButtonRect(ScreenRect& rect, int i, bool keep);
ScreenRect ButtonBarBounds(bool keep);
std::int32_t ButtonBarSide();
// Places the sprites at the content's bottom left, slid out by the side
// for a visibility below 1.
void PlaceButtonBar();

// Window 0 shows a page (its text layer made, lines pending, no fade) and
// the backlog window is closed.
bool IsButtonBarActive();
// Index 9 is the frame's advance query.
bool IsButtonEnabled(int i);
// Takes up at most one change of the enabled flags per call.
void RefreshFrameButtons();
// The hovered button (or 8) for the point in client coordinates; `force`
// treats the cursor as in use, `ignore_enabled` lets disabled buttons hover.
int UpdateButtonHover(ScreenPoint point, bool force, bool ignore_enabled);
void RefreshButtonHover();
// The button's action; true when taken, else "se003" and false. 9 replays
// to the next stop and always answers true.
bool PressButton(int i, bool on);
// The main window's and scripts' backlog command: opens or closes the
// window through the LOG button when the scenario allows it.
bool ToggleBacklogByCommand();

// The point beside the bar where the cursor goes after a press over it.
bool ButtonCursorParkPoint(ScreenPoint& out, ScreenPoint point);
bool ParkCursorOffButtons(ScreenPoint point, bool& in_client);
// The auto-hide slide over 0.2 s, toward the bar's side.
void UpdateButtonBarVisibility(ScreenPoint cursor, double dt);
// The key part (left, right, return, escape as `key`) and the mouse part
// of the bar's input, once per frame.
void ButtonBarInput(bool& consumed, bool& in_client, ScreenPoint cursor, int key,
                    const frame_input_t& input);

// Draws the sprites, eighth to first, at `alpha` (0..255).
void DrawButtonBar(std::uint32_t alpha);

// Puts states, flags and caches back to their start (tests).
void reset_button_bar_for_testing();
