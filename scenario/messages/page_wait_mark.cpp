// The page-wait mark and the mode animations on it.
#include "scenario/messages/page_wait_mark.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "graphics/device/d3d_plane.h"
#include "graphics/sprites/sprite_player.h"
#include "platform/win/clock.h"
#include "scenario/messages/message_font.h"
#include "scenario/messages/message_line.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"
#include "scenario/player/scenario_host.h"
#include "scenario/player/text_modes.h"
#include "script/script_hooks.h"

namespace {

// Marks the place in the current message window where a page waits, with an animated sprite or,
// without one, a character drawn in the window's font. The visible state is kept in the flags as
// well as in the sprite, because the character has only the flags. Auto and skip mode each run a
// begin animation, a loop and an end animation on the sprite, which then returns to its standard
// loop. The sprite's callbacks chain these steps, and two remembered mode values tell them which
// names to use.
constexpr const char* kSpriteName = "dibo";
constexpr std::uint32_t kModePlayFlags = 0x19;
constexpr std::uint32_t kLoopPlayFlags = 0x18;
constexpr std::int32_t kVisibleBit = 2;
constexpr std::int32_t kTextureFilterPoint = 1;
constexpr std::int32_t kTextureFilterLinear = 2;

std::unique_ptr<ISprite> g_sprite;
std::int32_t g_flags = 0;
// The auto mode as the animation last took it in; WatchMode compares the live mode with it to
// notice a change.
bool g_mode_shown = false;
// True when the last begin animation was the auto one. The loop and end names come from this and
// not from the live mode, which may have changed since.
bool g_mode_begun = false;
std::optional<bool> g_sprite_exists;

bool AutoOn() {
    return scenario_frame_state().auto_mode;
}

// The enter-cursor settings: show the mark, follow the text, use the text mark.
bool MarkShown() {
    return script_hooks::text_settings().enter_cursor[0] != 0;
}
bool TextMarkChosen() {
    return script_hooks::text_settings().enter_cursor[2] != 0;
}
bool FollowsText() {
    return script_hooks::text_settings().enter_cursor[1] != 0;
}

// "▼" in code page 932.
constexpr std::string_view kTextMark = "\x81\xA5";

// Folds only A to Z, so the result does not depend on the locale.
bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool SpriteVisible() {
    return g_sprite && (g_sprite->play_flags & ISprite::kVisible) != 0;
}

// Follows a change of mode made while an animation plays.
bool WatchMode(ISprite&, double) {
    if (AutoOn() == g_mode_shown) return true;
    if (AutoOn())
        ShowAutoSkipBegin();
    else
        ShowAutoSkipEnd();
    // Either call above may return early without storing the mode. Without this line the same
    // change would be noticed again on the next call.
    g_mode_shown = AutoOn();
    return false;
}

bool StartLoop(ISprite& sprite, double) {
    // The sprite's current visible bit is passed on, so a mark hidden during the begin animation
    // stays hidden in the loop.
    sprite.SetAnimation(g_mode_begun ? "AUTO" : "SKIP",
                        (sprite.play_flags & ISprite::kVisible) | kLoopPlayFlags, 0);
    sprite.on_advance = nullptr;
    sprite.on_end = nullptr;
    return true;
}

bool StartStandard(ISprite& sprite, double) {
    sprite.SetAnimation("STANDARD", (sprite.play_flags & ISprite::kVisible) | kLoopPlayFlags, 0);
    sprite.on_advance = nullptr;
    sprite.on_end = nullptr;
    return true;
}

}  // namespace

std::int32_t& page_wait_flags() {
    return g_flags;
}

ISprite* page_wait_sprite() {
    return g_sprite.get();
}

bool CreatePageWaitSprite() {
    // Set before the checks, so a return without a sprite still leaves the visible bit on (3 & 2
    // is 2).
    g_flags = 3;
    if (!MarkShown() || TextMarkChosen() || !SpriteFileExists(g_sprite_exists, kSpriteName))
        return false;
    g_sprite = CreateSprite(kSpriteName, 1);
    if (!g_sprite) return false;
    const message_window_t& window = message_window(current_message_window());
    const message_geometry_t geometry = CurrentMessageGeometry();
    g_sprite->position[0] = static_cast<float>(window.mark.x);
    g_sprite->position[1] = static_cast<float>(window.mark.y);
    g_sprite->color |= 0xFF000000u;
    g_sprite->scale_x = g_sprite->scale_y = g_sprite->depth_scale =
        static_cast<float>(geometry.scale);
    // At a scale of exactly 1 the picture needs no resampling and point filtering keeps it sharp;
    // at other scales linear filtering smooths it.
    g_sprite->texture_filter = geometry.scale == 1.0 ? kTextureFilterPoint : kTextureFilterLinear;
    return true;
}

void DestroyPageWaitSprite() {
    g_flags = 0;
    g_sprite.reset();
}

void SetPageWaitMarkVisible(bool visible) {
    if (visible) {
        g_flags |= kVisibleBit;
        if (g_sprite) g_sprite->play_flags |= ISprite::kVisible;
    } else {
        g_flags &= ~kVisibleBit;
        if (g_sprite) g_sprite->play_flags &= ~ISprite::kVisible;
    }
}

page_wait_point_t PageWaitMarkPoint(bool with_sprite) {
    const int index = current_message_window();
    const message_window_t& window = message_window(index);
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t cell = geometry.font_size();
    page_wait_point_t point{window.mark.x, window.mark.y};
    // While a skip is requested the mark stays at the window's fixed place instead of following
    // the text.
    if (FollowsText() && !IsSkipRequested(CurrentSkipInputs())) {
        const text_cursor_t cursor = GetPageWaitMarkPosition();
        const D3DPlane* word = message_text_layer(index).planes[kWordPlane];
        const float top = word != nullptr ? word->position[1] : static_cast<float>(geometry.top);
        point.x = cursor.x;
        // The cursor's y counts from the top of the word plane. With cursor y 40, plane top 500
        // and a cell of 24, the sum is 540, and a sprite goes 8 lower (8.4 cut) to 548.
        point.y = static_cast<std::int32_t>(static_cast<float>(cursor.y) + top);
        if (with_sprite) point.y += static_cast<std::int32_t>(0.35 * cell);
    }
    // Applies to the fixed and the following place alike; a cell of 24 moves the mark 72 pixels
    // left.
    if (window.indent_left && window.indent_left_more) point.x -= 3 * cell;
    return point;
}

// The settings are read on each call, so a change of them drops or creates the sprite here. If it
// cannot be created, the character takes its place. An existing sprite is only positioned, not
// drawn, by this function.
void DrawPageWaitMark() {
    if (!MarkShown() || TextMarkChosen()) {
        g_sprite.reset();
    } else if (!g_sprite) {
        CreatePageWaitSprite();
    }
    if (!MarkShown()) return;
    const page_wait_point_t point = PageWaitMarkPoint(g_sprite != nullptr);
    if (g_sprite) {
        g_sprite->color |= 0xFF000000u;
        g_sprite->position[0] = static_cast<float>(point.x);
        g_sprite->position[1] = static_cast<float>(point.y);
        return;
    }
    if ((g_flags & kVisibleBit) == 0) return;
    // The text mark bobs by up to 4 * S pixels, over the screen rather than
    // into the text layer, so that its moving copies do not pile up there.
    message_font_i* font = MessageTextFont(current_message_window());
    if (font == nullptr) return;
    const message_geometry_t geometry = CurrentMessageGeometry();
    const std::int32_t cell = geometry.font_size();
    const double t = static_cast<double>(win::TimeGetTime());
    // The absolute sine repeats every 333 * pi, about 1046 milliseconds. At scale 1 and t = 333, 4
    // * sin(1) is 3.37, which the cast cuts to 3 pixels.
    const auto bob = static_cast<std::int32_t>(4 * geometry.scale * std::fabs(std::sin(t / 333)));
    static constexpr float kOnce[] = {0, 0};
    font->Draw(static_cast<float>(point.x - cell / 2), static_cast<float>(point.y - cell + bob),
               kOnce, 1, 0xFFFFFFFFu, nullptr, kTextMark);
}

void ShowAutoSkipBegin() {
    if (!SpriteVisible()) return;
    const std::string want = AutoOn() ? "AUTO" : "SKIP";
    // Repeated calls must not restart the animation, so both the begin part and its loop count as
    // already shown. A change from SKIP to AUTO passes this test and goes straight to AUTO_BEGIN.
    if (SameNoCase(g_sprite->animation_name, want) ||
        SameNoCase(g_sprite->animation_name, want + "_BEGIN"))
        return;
    g_sprite->on_advance = WatchMode;
    g_sprite->on_end = StartLoop;
    g_sprite->SetAnimation(want + "_BEGIN", kModePlayFlags, 0);
    g_sprite->play_flags |= ISprite::kVisible;
    g_mode_shown = g_mode_begun = AutoOn();
}

void ShowAutoSkipEnd() {
    if (!SpriteVisible()) return;
    const std::string end = g_mode_begun ? "AUTO_END" : "SKIP_END";
    if (SameNoCase(g_sprite->animation_name, end) ||
        SameNoCase(g_sprite->animation_name, "STANDARD"))
        return;
    g_sprite->on_advance = WatchMode;
    // In this case the end animation is left out and STANDARD starts directly, so no end callback
    // is needed.
    if (!g_sprite->has_animation) {
        g_sprite->on_end = nullptr;
        g_sprite->SetAnimation("STANDARD", kModePlayFlags, 0);
    } else {
        g_sprite->on_end = StartStandard;
        g_sprite->SetAnimation(end, kModePlayFlags, 0);
    }
    g_sprite->play_flags |= ISprite::kVisible;
    // g_mode_begun is left alone: a repeated call builds the end name from it to recognise that
    // this animation already plays.
    g_mode_shown = AutoOn();
}

// With both modes on, auto wins, because ShowAutoSkipBegin picks its name by auto mode alone.
void UpdateModeIndicator() {
    if (!AutoOn() && !scenario_frame_state().skipping)
        ShowAutoSkipEnd();
    else
        ShowAutoSkipBegin();
}

void reset_page_wait_mark_for_testing() {
    DestroyPageWaitSprite();
    g_mode_shown = g_mode_begun = false;
    g_sprite_exists.reset();
}
