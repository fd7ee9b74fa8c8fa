/*
 * Answers the settings pages' questions about graphics and sound by reading the live device
 * objects at each call, and passes on their request to empty the file-data cache. One stateless
 * object serves them once register_settings_devices has handed over its address. While a device is
 * missing, the queries report that instead of giving values.
 */
#include "app/main/settings_devices_glue.h"

#include "app/settings_devices.h"
#include "audio_input/direct_sound.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/file_data_cache.h"
#include "platform/gpu/types.h"
#include "platform/sound/device.h"

namespace app {
namespace {

class settings_devices_t final : public settings_devices_i {
public:
    // When there is no device the answer is false and out is left unchanged.
    bool texture_filter_caps(texture_filter_caps_t& out) override {
        if (d3d_app == nullptr || d3d_app->device == nullptr) return false;
        const gpu::Caps& caps = d3d_app->caps;
        const auto has = [&caps](std::uint32_t bit) {
            return (caps.texture_filter_caps & bit) != 0;
        };
        out.min_point = has(gpu::kPtfCapsMinPoint);
        out.min_linear = has(gpu::kPtfCapsMinLinear);
        out.min_anisotropic = has(gpu::kPtfCapsMinAnisotropic);
        out.mag_point = has(gpu::kPtfCapsMagPoint);
        out.mag_linear = has(gpu::kPtfCapsMagLinear);
        out.mag_anisotropic = has(gpu::kPtfCapsMagAnisotropic);
        out.max_anisotropy = caps.max_anisotropy;
        return true;
    }
    std::optional<driver_summary_t> display_adapter() override {
        if (d3d_app == nullptr || d3d_app->device == nullptr) return std::nullopt;
        return driver_summary_t{d3d_app->identifier.description,
                                d3d_app->identifier.driver_version};
    }
    // The output device the mixer plays on, with the audio library's version
    // as the driver's.
    std::optional<driver_summary_t> sound_driver() override {
        if (DirectSound::instance() == nullptr) return std::nullopt;
        const sound::DriverFacts facts = sound::GetDriverFacts();
        // Each part is cut to 16 bits and widened before the shift, so it cannot spill into its
        // neighbour. Version 2.30.5 becomes 0x0002001E00050000, with the lowest 16 bits zero.
        const auto part = [](int value) { return static_cast<std::uint64_t>(value & 0xFFFF); };
        return driver_summary_t{facts.device, part(facts.version_major) << 48 |
                                                  part(facts.version_minor) << 32 |
                                                  part(facts.version_patch) << 16};
    }
    void clear_file_data_cache() override { ClearFileDataCache(); }
};

// Has static storage, so the registered pointer does not dangle while the program runs.
settings_devices_t settings_devices_instance;

}  // namespace

void register_settings_devices() {
    set_settings_devices(&settings_devices_instance);
}

}  // namespace app
