// Screenshots of the game picture, the frame-rate overlay in the top-left
// corner, and the per-frame poll of the system-menu key.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace app {

inline constexpr int kCommandSystemMenu = 41020;

// The extension of a "CaptureFormat" value.
const wchar_t* CaptureExtension(int format);

// Saves render target 0 inside the content rectangle. name null or empty: a
// name from the local time in the screenshot folder, written back into an
// empty name. True on success.
bool SaveScreenshot(std::wstring* name);

// The frame statistics the frame function keeps.
struct frame_statistics_t {
    double window_start = 0;
    std::uint32_t frames_counted = 0;
    std::uint32_t last_frames = 0;
    double last_length = 0;
};
frame_statistics_t& frame_statistics();

// The overlay text for the current statistics and device.
std::string FrameInfoText();
void DrawFrameInfo();
bool& frame_info_enabled();
void PollSystemMenuKey();

// The local time screenshots are named by; tests replace it.
void set_local_time_source(std::function<std::tm()> source);

void reset_screenshot_for_testing();

}  // namespace app
