// The device as the field renderer reaches it: the application's device (or
// none) and its render states set and read, doing nothing without a device.
#pragma once

#include <cstdint>

#include "graphics/device/d3d_application.h"
#include "platform/gpu/device.h"

inline gpu::Device* FieldDevice() {
    return d3d_app != nullptr ? d3d_app->device : nullptr;
}

inline void SetRs(std::uint32_t state, std::uint32_t value) {
    if (gpu::Device* d = FieldDevice()) d->SetRenderState(state, value);
}

// 0 when there is no device or the state cannot be read.
inline std::uint32_t GetRs(std::uint32_t state) {
    std::uint32_t value = 0;
    if (gpu::Device* d = FieldDevice()) d->GetRenderState(state, &value);
    return value;
}
