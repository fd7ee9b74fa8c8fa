// Showing and hiding the message windows with their fade, and the sizes and
// fade values of a window's text layer and planes.
#pragma once

#include <cstdint>

// Seconds left of the current fade, from 0.2 down to 0 (the frame counts it).
inline constexpr float kMessageFadeSeconds = 0.2f;
float& message_fade_timer();
// Whether the scripts let the message windows show at all.
bool& message_windows_enabled();

// Windows showing become hidden for now (or off when the windows are
// disabled); a fade out starts unless `immediate` or effects are off.
void HideMessageWindows(bool immediate);
// Windows hidden for now and the current window show; a fade in starts
// unless effects are off.
void ShowMessageWindow();
// The same without a fade.
void ShowMessageWindowNow();

// What a window plane shows at a point of the fade: the text planes move by
// `offset` pixels up and left (the shadow down and right) and are modulated
// by the grey level.
struct message_plane_fade_t {
    float offset = 0;
    std::int32_t grey = 255;
};
message_plane_fade_t MessagePlaneFade(float timer, bool current_shown);
// The window colour with its alpha scaled by the fade's grey level.
std::uint32_t FadedWindowColour(std::uint32_t colour, std::int32_t grey);

// The text layer's size: the content width by twice the height below the
// layer's top, grown to powers of two (each above the size, so 1024 gives
// 2048) when the device needs them, and to a square when it needs that too.
struct message_layer_size_t {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const message_layer_size_t&) const = default;
};
message_layer_size_t MessageLayerSize(std::int32_t content_width, std::int32_t screen_height,
                                      std::int32_t layer_top, bool power_of_two, bool square_only);
