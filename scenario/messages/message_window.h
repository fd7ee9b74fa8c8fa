// The scenario's two message windows (0 lower, 1 upper) with the current
// window index, and the frame of a window: its frame sprite and the layout
// points where the page mark, the speaker name, the text and the frame plane
// go. Positions are screen pixels of the content rectangle. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "graphics/sprites/sprite_file.h"
#include "graphics/sprites/sprite_player.h"
#include "graphics/text/font_preset.h"

struct message_point_t {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const message_point_t&) const = default;
};

struct message_window_t {
    // Empty: the default frame "message"; beginning with '*': no frame.
    std::string frame_name;
    // The picture behind the text. Empty: "MsgBack.png"; beginning with '*':
    // none.
    std::string background_name;
    std::unique_ptr<ISprite> frame_sprite;
    message_point_t frame_origin;
    message_point_t mark;                 // the page-wait mark
    message_point_t name;                 // the speaker name line
    message_point_t text;                 // the first text line; y 0: layout not computed
    message_point_t frame_plane{-1, -1};  // both negative: the default placement
    std::uint8_t name_flag = 0;
    // Both set: lines start two more cells to the left.
    bool indent_left = false;
    bool indent_left_more = false;
    std::uint32_t text_colour = 0xFFFFFFFF;
    // The scripts' font for the window's text; while `font_follows_default`
    // is set the window draws with the settings' message font instead.
    FontDescription font{};
    bool font_follows_default = true;
    std::int32_t state = 0;  // 0 off, 1 hidden for now, 2 showing
    std::int32_t pending_lines = 0;
    // The speaker of the page; beginning with '*' once its name line is laid
    // out (or when the page shows no name).
    std::string speaker_name;
    // The page's text lines that wait to be laid out, in order.
    std::vector<std::string> pending_texts;
    // The background picture that could not be loaded, not asked for again.
    std::string missing_background;
};

message_window_t& message_window(int index);
// 0 or 1.
int& current_message_window();

// Kept with window 0's frame: the top of the button bar's zone and the
// reference line of the choice menu.
struct message_frame_marks_t {
    std::int32_t split_y = 0;             // text y + line pitch
    std::int32_t choice_reference_y = 0;  // 2 * min(name y, text y) - bottom
};
message_frame_marks_t& message_frame_marks();

// The screen layout the windows are placed in.
struct message_geometry_t {
    std::int32_t left = 0, top = 0, right = 1280, bottom = 720;
    std::int32_t width = 1280;    // the screen width
    double scale = 1.0;           // min(width / 1280, height / 720)
    std::int32_t text_size = 25;  // trunc(25 * scale)
    std::int32_t font_size() const { return static_cast<std::int32_t>(1.1 * text_size); }
    std::int32_t line_pitch() const { return static_cast<std::int32_t>(1.45 * font_size()); }
};
// The geometry of the shell's current screen and content rectangle.
message_geometry_t CurrentMessageGeometry();

// The y the window's frame stands on: the bottom for window 0, below four
// and a half lines from the top for window 1.
std::int32_t MessageWindowBase(int window, const message_geometry_t& geometry);
// The points of a window without frame anchors (the frame plane point is
// left alone).
void SetDefaultMessageLayout(message_window_t& window, int index,
                             const message_geometry_t& geometry);
// Moves the points by the frame's anchor points, in design pixels: mark,
// name, text, frame plane, as far as there are points. Only the mark and the
// frame plane get the left edge added.
void ApplyFrameAnchors(message_window_t& window, std::span<const SpritePoint> points,
                       std::int32_t base, const message_geometry_t& geometry);

// Gives the current window its frame sprite and layout; false when it has
// no frame (no default sprite file, a '*' frame name, or a failed load).
// Window 1's frame is made after window 0's; window 0's frame brings the
// button bar, which shares its sprite data.
bool EnsureMessageFrame();

// Whether the sprite file `name` exists, asked the first time and then
// remembered in `cache`.
bool SpriteFileExists(std::optional<bool>& cache, const char* name);

// Releases both windows' frames with the button bar's sprites and forgets
// their layout (the presentation reset), and makes window 0 current.
void ResetMessageWindows();

// ResetMessageWindows, and asks again whether the default frame exists (tests).
void reset_message_windows_for_testing();
