// Scoped device states of the menu drawing passes: the state guard every
// widget pass opens, and the clip guard that limits drawing to a rectangle.
// Each restores exactly what it could save.
#pragma once

#include <cstdint>
#include <optional>

#include "graphics/device/device_state_records.h"
#include "platform/gpu/types.h"

namespace menu2 {

// The states of menu drawing: counter-clockwise culling, no lighting, depth
// test on without writes and always passing, ordinary alpha blending, alpha
// test off (greater-or-equal 0), no scissor, stencil off with reference 0,
// full masks, always, keep; wrapped addressing on sampler 0 with the given
// filter; vertex stream 0 and indices unbound; stage 0's texture and the
// vertex format saved; pictures load without mip levels.
class CDeviceStateGuard {
public:
    explicit CDeviceStateGuard(std::uint32_t filter);
    ~CDeviceStateGuard();
    CDeviceStateGuard(const CDeviceStateGuard&) = delete;
    CDeviceStateGuard& operator=(const CDeviceStateGuard&) = delete;

    // Sets a render state and restores it with the rest.
    void Set(std::uint32_t state, std::uint32_t value) { states_.render(state, value); }

private:
    vessik::graphic::stream_guard streams_;
    vessik::graphic::texture_stage_guard texture_{nullptr};
    std::optional<vessik::graphic::fvf_guard> fvf_;
    vessik::graphic::state_stack_t states_;
    std::uint32_t mip_levels_;
};

// Limits drawing to a rectangle: the scissor rectangle where the device
// supports scissor tests, else a viewport of the rectangle.
class CClipGuard {
public:
    CClipGuard();
    ~CClipGuard();
    CClipGuard(const CClipGuard&) = delete;
    CClipGuard& operator=(const CClipGuard&) = delete;

    void Set(const gpu::Rect& rect);
    // Puts back the saved scissor state and viewport.
    void Restore();

private:
    bool scissor_supported_ = false;
    std::optional<std::uint32_t> scissor_test_;
    std::optional<gpu::Rect> scissor_rect_;
    std::optional<gpu::Viewport> viewport_;
    bool changed_ = false;
};

}  // namespace menu2
