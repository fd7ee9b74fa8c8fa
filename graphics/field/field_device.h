// The device as the field renderer reaches it: the application's device (or
// none), its render states set and read, stage 0's addressing and the
// viewport, doing nothing without a device; and the rectangles of targets.
#pragma once

#include <algorithm>
#include <cstdint>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_texture.h"
#include "platform/gpu/device.h"
#include "platform/gpu/types.h"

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

inline void SetStageAddress(std::uint32_t u, std::uint32_t v) {
    if (gpu::Device* d = FieldDevice()) {
        d->SetSamplerState(0, gpu::kSampAddressU, u);
        d->SetSamplerState(0, gpu::kSampAddressV, v);
    }
}

// The viewport over the rectangle (negative sides as 0), depth 0 to 1.
inline gpu::Hresult SetViewportOf(const gpu::Rect& rect) {
    gpu::Viewport v;
    v.x = static_cast<std::uint32_t>(std::max(0, rect.left));
    v.y = static_cast<std::uint32_t>(std::max(0, rect.top));
    v.width = static_cast<std::uint32_t>(std::max(0, rect.right - rect.left));
    v.height = static_cast<std::uint32_t>(std::max(0, rect.bottom - rect.top));
    return D3D_SetViewport(&v);
}

inline gpu::Rect WholeOf(const D3DTexture& texture) {
    return {0, 0, static_cast<std::int32_t>(texture.texture_width),
            static_cast<std::int32_t>(texture.texture_height)};
}

inline D3DTexture::FRect FRectOf(const gpu::Rect& r) {
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
            static_cast<float>(r.bottom)};
}
