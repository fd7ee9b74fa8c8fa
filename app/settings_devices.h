// What the settings pages ask of the device layers above the shell: the
// texture filters the graphics device offers, the display adapter and the
// first sound driver for the environment summary, and emptying the
// file-data cache. The start-up wiring registers the implementation; until
// then there is no device: no filter is offered, the adapter and the sound
// driver are unknown and the cache is left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/seam.h"

namespace app {

// Which texture filters the device samples with, per direction.
struct texture_filter_caps_t {
    bool min_point = false, min_linear = false, min_anisotropic = false;
    bool mag_point = false, mag_linear = false, mag_anisotropic = false;
    std::uint32_t max_anisotropy = 0;
};

// A driver's description (code page 932) and its version as four 16-bit
// parts, most significant first.
struct driver_summary_t {
    std::string description;
    std::uint64_t version = 0;
};

class settings_devices_i {
public:
    virtual ~settings_devices_i() = default;

    // False without a device.
    virtual bool texture_filter_caps(texture_filter_caps_t& caps) = 0;
    // The display adapter the device runs on; nothing without one.
    virtual std::optional<driver_summary_t> display_adapter() = 0;
    // The first sound driver found at start-up; nothing without a sound device.
    virtual std::optional<driver_summary_t> sound_driver() = 0;
    // Empties the cache of whole files kept for reuse.
    virtual void clear_file_data_cache() = 0;
};

void set_settings_devices(settings_devices_i* devices);
settings_devices_i& settings_devices();
const vessik::core::seam_base_t& settings_devices_seam();

}  // namespace app
