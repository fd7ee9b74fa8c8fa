#include "app/settings_devices.h"

namespace app {
namespace {

// A program without devices.
class no_devices_t final : public settings_devices_i {
public:
    bool texture_filter_caps(texture_filter_caps_t&) override { return false; }
    std::optional<driver_summary_t> display_adapter() override { return std::nullopt; }
    std::optional<driver_summary_t> sound_driver() override { return std::nullopt; }
    void clear_file_data_cache() override {}
};

// Has static storage, as the seam keeps its address.
no_devices_t no_devices;
vessik::core::seam_t<settings_devices_i> devices_seam{"settings devices", &no_devices};

}  // namespace

void set_settings_devices(settings_devices_i* devices) {
    devices_seam.set(devices);
}

settings_devices_i& settings_devices() {
    return *devices_seam.get();
}

const vessik::core::seam_base_t& settings_devices_seam() {
    return devices_seam;
}

}  // namespace app
