// The display loader of the start-up settings: reads the display settings,
// checks them against the adapters' real modes, builds the list of offered
// modes (window sizes or full-screen modes), chooses the entry the settings
// ask for and takes it into the present parameters. With a page it also
// fills the page's display controls.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/seam.h"
#include "platform/gpu/backend.h"
#include "platform/gpu/types.h"
#include "platform/ui/dialog.h"

namespace gpu {
class Direct3D;
}

namespace app {

// Controls of the display group on the start-up settings page.
inline constexpr int kFullColourBox = 1273;
inline constexpr int kFullScreenBox = 1272;
inline constexpr int kResolutionCombo = 1274;
inline constexpr int kResolutionResetButton = 1275;
inline constexpr int kBestModeButton = 1276;
inline constexpr int kStandardWindowButton = 1277;
inline constexpr int kVsyncBox = 1278;
inline constexpr int kShaderBox = 1279;
inline constexpr int kHardwareCursorBox = 1280;
inline constexpr int kMipMapBox = 1281;
inline constexpr int kDwmCompositionBox = 1282;
inline constexpr int kWheelBox = 1284;
inline constexpr int kMovieSkipBox = 1285;
inline constexpr int kEvrModeBox = 1286;
inline constexpr int kNineOnTwelveBox = 1296;
inline constexpr int kDrawModeCombo = 1316;
inline constexpr int kDepthFormatCombo = 1317;
inline constexpr int kFieldReduceCombo = 1319;
inline constexpr int kCharReduceCombo = 1320;

// The text of the resolution list when no mode is offered (code page 932).
extern const char* const kNoModeText;

// One offered mode: size, refresh rate (Hz), back-buffer format, adapter.
struct display_mode_entry_t {
    std::uint32_t width = 0, height = 0, refresh_rate = 0;
    gpu::Format format = gpu::kFmtUnknown;
    std::uint32_t adapter = 0;
    bool operator==(const display_mode_entry_t&) const = default;
};

// What the loader asks of the offered modes.
struct mode_request_t {
    bool fullscreen = false;
    std::uint32_t width = 1280, height = 720;
    std::uint32_t refresh_rate = 0;  // 0: the desktop's
    std::uint32_t adapter = 0;
    gpu::Format format = gpu::kFmtX8R8G8B8;  // the back-buffer format
};

// The offered modes of the active kind, sorted from the lowest to the highest
// quality, with their labels (code page 932), the chosen entry's index
// (-1 when the list is empty) and the values the choice takes.
struct mode_list_t {
    std::vector<display_mode_entry_t> entries;
    std::vector<std::string> labels;
    int selected = -1;
    display_mode_entry_t chosen;
    // The full-screen modes span more than one adapter (1276 splits).
    bool split = false;
};

// Builds the list for `request` over `adapters` (the first is the primary
// display). The request's adapter must exist; a rate of 0 means the
// desktop's.
mode_list_t BuildModeList(std::span<const gpu::DisplayOutput> adapters, mode_request_t request);

// The adapters of `d3d` with their modes of both back-buffer formats.
std::vector<gpu::DisplayOutput> ReadAdapters(const gpu::Direct3D& d3d);

// The chosen mode as the device takes it at its next creation.
struct present_choice_t {
    bool windowed = true;
    gpu::Format back_buffer_format = gpu::kFmtX8R8G8B8;
    std::uint32_t presentation_interval = 0;
    std::uint32_t fullscreen_refresh_rate = 0;  // 0 in a window
    std::uint32_t adapter = 0;                  // 0 in a window
};

// What the device can do on the first adapter.
struct device_abilities_t {
    bool windowed = true;     // it renders in a window
    bool full_colour = true;  // it takes a full-screen X8R8G8B8 back buffer
};

// What the loader asks of the device layer, registered by the program's
// wiring: the running Direct3D object, the device's abilities and where the
// chosen mode goes.
class display_device_i {
public:
    virtual ~display_device_i() = default;
    // The Direct3D object, or null before it exists.
    virtual const gpu::Direct3D* direct3d() = 0;
    // Asks the capabilities of the device type ("DevType"); the device layer
    // keeps what it learnt for the device it makes. None when they cannot be
    // had.
    virtual std::optional<device_abilities_t> check_device(std::uint32_t device_type) = 0;
    virtual void take_present_choice(const present_choice_t& choice) = 0;
};

void set_display_device(display_device_i* device);
display_device_i* display_device();
const vessik::core::seam_base_t& display_device_seam();

// The shell's display state: the adapters as last read and the list the
// last load built (empty until the first load).
struct display_state_t {
    std::vector<gpu::DisplayOutput> adapters;
    mode_list_t modes;
    bool can_render_windowed = true;
    bool full_colour_supported = true;
    // The chosen mode's screen size and its aspect ratio (16:9 for height 0).
    std::uint32_t screen_width = 1280, screen_height = 720;
    float aspect = 16.0f / 9.0f;
    present_choice_t present;
};
display_state_t& display_state();

// Reads the display settings into the settings record, validates them
// against the adapters of the device layer's Direct3D object (none: the
// state's adapters as they are), builds the mode list, hands the chosen mode
// to the device layer and, with a page, fills the display controls. Nothing
// is stored.
void load_display_settings(win::Hwnd page);

// The highest-ranked full-screen mode of `adapter` over `adapters` for the
// back-buffer format, else that adapter's desktop mode.
display_mode_entry_t BestFullScreenMode(std::span<const gpu::DisplayOutput> adapters,
                                        std::uint32_t adapter, gpu::Format format);

void reset_display_settings_for_testing();

}  // namespace app
