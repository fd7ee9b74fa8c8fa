// The message windows' show, hide and fade values.
#include "scenario/messages/message_fade.h"

#include "app/settings_values.h"
#include "scenario/messages/message_text_layer.h"
#include "scenario/messages/message_window.h"

namespace {

// Keeps the windows' show states and the one fade timer they share, and turns them into drawing
// values. Hiding and showing change the states and start the timer; MessagePlaneFade then reads
// the timer as a fade in or out, depending on whether the current window is shown. The immediate
// forms set the timer to 0 and update the planes at once. The layer size at the end is plain
// arithmetic without state.
float g_timer = 0;
bool g_enabled = true;

constexpr std::int32_t kOff = 0;
// Brought back by the next ShowMessageWindow, whereas a window that is off returns only as the
// current one.
constexpr std::int32_t kHiddenForNow = 1;
constexpr std::int32_t kShown = 2;

bool EffectsOn() {
    return settings_values().AdvEffectEnable != 0;
}

// The smallest power of two above `size`.
std::uint32_t PowerOfTwoAbove(std::uint32_t size) {
    std::uint32_t power = 1;
    while (power <= size) power <<= 1;
    return power;
}

}  // namespace

float& message_fade_timer() {
    return g_timer;
}

bool& message_windows_enabled() {
    return g_enabled;
}

void HideMessageWindows(bool immediate) {
    // Read before the loop, which changes this state. With the current window shown, a window
    // already hidden goes off; otherwise hidden windows stay hidden, so a second hide in a row
    // loses nothing.
    const bool current_shown = message_window(current_message_window()).state == kShown;
    for (int index = 0; index < 2; ++index) {
        std::int32_t& state = message_window(index).state;
        if (!g_enabled)
            state = kOff;
        else if (current_shown)
            state = state == kShown ? kHiddenForNow : kOff;
        else if (state == kShown)
            state = kHiddenForNow;
    }
    g_timer = !immediate && EffectsOn() ? kMessageFadeSeconds : 0.0f;
    if (immediate) UpdateMessagePlanes();
}

void ShowMessageWindow() {
    for (int index = 0; index < 2; ++index) {
        std::int32_t& state = message_window(index).state;
        if (state == kHiddenForNow) state = g_enabled ? kShown : kOff;
    }
    message_window(current_message_window()).state = kShown;
    g_timer = EffectsOn() ? kMessageFadeSeconds : 0.0f;
}

void ShowMessageWindowNow() {
    ShowMessageWindow();
    // Cancels the fade ShowMessageWindow may have started, before the planes are updated.
    g_timer = 0;
    UpdateMessagePlanes();
}

message_plane_fade_t MessagePlaneFade(float timer, bool current_shown) {
    // With 0.1 s left t is 0.5 either way: offset 2 and grey 128. A fade out begins at t 0 (grey
    // 255) and ends at t 1 (offset 4, grey 0).
    float t = timer / kMessageFadeSeconds;
    if (!current_shown) t = 1.0f - t;
    return {4.0f * t, 255 - static_cast<std::int32_t>(255.0f * t)};
}

std::uint32_t FadedWindowColour(std::uint32_t colour, std::int32_t grey) {
    // Alpha 128 at grey 128 gives 16384 / 255 = 64.
    const std::uint32_t alpha = (colour >> 24) * static_cast<std::uint32_t>(grey) / 255;
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

message_layer_size_t MessageLayerSize(std::int32_t content_width, std::int32_t screen_height,
                                      std::int32_t layer_top, bool power_of_two, bool square_only) {
    // Content 800 wide with the layer's top at 450 of 600 gives 800 by 300, then 1024 by 512 in
    // powers of two, and 1024 by 1024 when square.
    message_layer_size_t size{static_cast<std::uint32_t>(content_width),
                              static_cast<std::uint32_t>(2 * (screen_height - layer_top))};
    if (power_of_two) {
        size.width = PowerOfTwoAbove(size.width);
        size.height = PowerOfTwoAbove(size.height);
        if (square_only && size.height < size.width) size.height = size.width;
    }
    return size;
}
