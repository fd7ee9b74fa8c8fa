// Switching the darkness light off around a model figure's draw.
#include "interface/actors/model_lighting.h"

#include "graphics/device/device_state_records.h"

namespace vessik::Interface {

void model_lighting_t::begin(const scene_light_t& light) {
    // A begin that still has something to restore is left alone; a second one would save the
    // changed state over the original.
    if (!light.valid || light_restore_ || saved_ambient_) return;
    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    std::int32_t enabled = 0;
    if (light.index >= 0 &&
        gpu::Succeeded(device->GetLightEnable(static_cast<std::uint32_t>(light.index), &enabled)) &&
        enabled != 0) {
        // Only a light found enabled is switched off and noted, so end never turns on one that was
        // already off.
        device->LightEnable(static_cast<std::uint32_t>(light.index), 0);
        light_index_ = light.index;
        light_restore_ = true;
    }
    std::uint32_t ambient = 0;
    if (gpu::Succeeded(device->GetRenderState(gpu::kRsAmbient, &ambient)) &&
        ambient != light.ambient) {
        device->SetRenderState(gpu::kRsAmbient, light.ambient);
        saved_ambient_ = ambient;
    }
}

// Puts back just what begin changed, and does nothing after a begin that changed nothing. The
// saved state is cleared even without a device, or the next begin would return early.
void model_lighting_t::end() {
    gpu::Device* device = graphic::device();
    if (device != nullptr) {
        if (saved_ambient_) device->SetRenderState(gpu::kRsAmbient, *saved_ambient_);
        if (light_restore_) device->LightEnable(static_cast<std::uint32_t>(light_index_), 1);
    }
    saved_ambient_.reset();
    light_restore_ = false;
    light_index_ = -1;
}

}  // namespace vessik::Interface
