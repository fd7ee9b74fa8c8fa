// The message window records and their frames.
#include "scenario/messages/message_window.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "scenario/messages/button_bar.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace {

constexpr const char* kDefaultFrame = "message";
constexpr std::int32_t kTextureFilterPoint = 1;
constexpr std::int32_t kTextureFilterLinear = 2;

std::array<message_window_t, 2> g_windows;
// Handed out by reference and switched for a while by EnsureMessageFrame and DrawMessageWindows,
// which put it back; functions that act on the current window depend on it.
int g_current = 0;
message_frame_marks_t g_marks;

// Whether the default frame's file exists, asked once per run.
std::optional<bool> g_default_frame_exists;

std::int32_t Trunc(double value) {
    return static_cast<std::int32_t>(value);
}

}  // namespace

message_window_t& message_window(int index) {
    return g_windows[static_cast<std::size_t>(std::clamp(index, 0, 1))];
}

int& current_message_window() {
    return g_current;
}

message_frame_marks_t& message_frame_marks() {
    return g_marks;
}

message_geometry_t CurrentMessageGeometry() {
    message_geometry_t geometry;
    const app::content_rect_t& rect = app::content_rect();
    geometry.left = rect.left;
    geometry.top = rect.top;
    geometry.right = rect.right;
    geometry.bottom = rect.bottom;
    const app::screen_size_t size = app::base_screen_size();
    geometry.width = size.width;
    // The smaller ratio wins so that the 1280 by 720 design fits both ways: 1024 by 768 gives
    // min(0.8, 1.07) = 0.8, hence text size 20, font size 22 and line pitch 31, each cut to a
    // whole number before the next is derived.
    geometry.scale = std::min(size.width / 1280.0, size.height / 720.0);
    geometry.text_size = Trunc(25 * geometry.scale);
    return geometry;
}

std::int32_t MessageWindowBase(int window, const message_geometry_t& geometry) {
    if (window == 0) return geometry.bottom;
    const std::int32_t font = geometry.font_size();
    const std::int32_t pitch = geometry.line_pitch();
    return geometry.top + 4 * pitch + pitch / 2 - font / 2 + 3 * font;
}

void SetDefaultMessageLayout(message_window_t& window, int index,
                             const message_geometry_t& geometry) {
    const std::int32_t font = geometry.font_size();
    const std::int32_t pitch = geometry.line_pitch();
    const std::int32_t base = MessageWindowBase(index, geometry);
    // A column of 28 font widths, centred on the screen. For window 0 at 1280 by 720, with font
    // size 27 and pitch 39, x9 is (1280 - 756) / 2 = 262, the name line is at 558 and the text at
    // 584.
    const std::int32_t x9 = (geometry.width - 28 * font) / 2;
    window.frame_origin = {geometry.left, base};
    window.mark = {x9 + 29 * font, Trunc(base - pitch / 2 + 2 * geometry.scale)};
    window.name = {x9, base - 4 * pitch - pitch / 2 + font / 2};
    window.text = {x9, base - 3 * pitch - pitch / 2};
    window.name_flag = 0;
}

void ApplyFrameAnchors(message_window_t& window, std::span<const SpritePoint> points,
                       std::int32_t base, const message_geometry_t& geometry) {
    // A point's y counts from the base, so -160 at scale 1 on a base of 720 gives 560. Points the
    // frame lacks leave the window's present layout in place.
    const double s = geometry.scale;
    const std::size_t n = points.size();
    if (n > 0)
        window.mark = {Trunc(points[0].x * s) + geometry.left, Trunc(points[0].y * s) + base};
    // The name and text points keep the frame's x without the left edge.
    if (n > 1)
        window.name = {Trunc(points[1].x * s),
                       Trunc(points[1].y * s) + (-geometry.font_size()) / 2 + base};
    if (n > 2) window.text = {Trunc(points[2].x * s), Trunc(points[2].y * s) + base};
    if (n > 3)
        window.frame_plane = {Trunc(points[3].x * s) + geometry.left,
                              Trunc(points[3].y * s) + base};
}

bool EnsureMessageFrame() {
    const int index = g_current;
    message_window_t& window = message_window(index);
    if (window.frame_sprite) return true;
    // Window 0 goes first, by a nested call that cannot nest further because its index is 0. Its
    // answer is ignored: window 1 may still have a frame of its own.
    if (index == 1 && !g_windows[0].frame_sprite) {
        g_current = 0;
        EnsureMessageFrame();
        g_current = index;
    }
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t base = MessageWindowBase(index, geometry);
    // Remembered before SetDefaultMessageLayout fills in text.y; the anchor step below needs it to
    // tell a fresh layout from one that must not be overwritten.
    const bool layout_missing = window.text.y == 0;
    if (layout_missing) SetDefaultMessageLayout(window, index, geometry);
    if (index == 0) ResetButtonBarCache();

    std::string name = window.frame_name;
    if (name.empty()) {
        if (!SpriteFileExists(g_default_frame_exists, kDefaultFrame)) return false;
        name = kDefaultFrame;
    } else if (name.front() == '*') {
        return false;
    }
    std::unique_ptr<ISprite> sprite = CreateSprite(name, 1);
    if (!sprite) return false;
    sprite->SetAnimation("FRAME", ISprite::kPlaying, 0);
    sprite->scale_x = sprite->scale_y = sprite->depth_scale = static_cast<float>(geometry.scale);
    sprite->texture_filter = geometry.scale == 1.0 ? kTextureFilterPoint : kTextureFilterLinear;
    // The message window draws its frame itself.
    sprite->owner_managed = 1;
    sprite->play_flags |= ISprite::kVisible;
    sprite->position[0] = static_cast<float>(geometry.left);
    sprite->position[1] = static_cast<float>(base);
    // The button bar shares window 0's frame data.
    if (index == 0) BuildButtonBar(name, geometry.scale);

    if (layout_missing && sprite->data != nullptr && sprite->current_frame != ISprite::kNoFrame)
        ApplyFrameAnchors(window, sprite->data->FramePoints(sprite->current_frame), base, geometry);
    // Stored after the setup above, so a window with a sprite is a finished one; after a failed
    // load the next call tries again.
    window.frame_sprite = std::move(sprite);
    if (index == 0) {
        // Read after the anchors have moved the points. The default layout at 1280 by 720 gives
        // 584 + 39 = 623 and 2 * 558 - 720 = 396.
        g_marks.split_y = window.text.y + geometry.line_pitch();
        g_marks.choice_reference_y = 2 * std::min(window.name.y, window.text.y) - geometry.bottom;
    }
    return true;
}

bool SpriteFileExists(std::optional<bool>& cache, const char* name) {
    if (!cache) {
        SFileInfoA info{};
        bool from_pack = false;
        // A negative answer is kept too, so a file added later goes unnoticed until the cache is
        // reset. Each name needs its own cache.
        cache = FindFile(CPathTable::Get(path_category::kSprite, name), &info, &from_pack);
    }
    return *cache;
}

void ResetMessageWindows() {
    // A fresh record frees the frame sprite and sets text.y to 0, which makes the next
    // EnsureMessageFrame compute the layout again.
    for (message_window_t& window : g_windows) window = message_window_t{};
    ReleaseButtonBar();
    g_current = 0;
    g_marks = {};
}

void reset_message_windows_for_testing() {
    ResetMessageWindows();
    g_default_frame_exists.reset();
}
