// What the draw-tree helpers need of the graphics device: sampler filters of
// stage 0, clears, the world transform and blend presets. The graphics layer
// registers its implementation with set_draw_device; until then nothing can
// be read and every write is dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/matrix.h"
#include "core/seam.h"

namespace vessik::core {

// Sampler state types and filter values with the device's numbering.
inline constexpr int kSamplerMagFilter = 5;
inline constexpr int kSamplerMinFilter = 6;
inline constexpr int kFilterPoint = 1;
inline constexpr int kFilterLinear = 2;
// Clear flags.
inline constexpr std::uint32_t kClearTarget = 1;
inline constexpr std::uint32_t kClearZBuffer = 2;
inline constexpr std::uint32_t kClearStencil = 4;

struct rect_t {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const rect_t&) const = default;
};

// Source blend, destination blend and blend operation.
struct blend_state_t {
    std::uint32_t source = 2;       // one
    std::uint32_t destination = 1;  // zero
    std::uint32_t operation = 1;    // add
};

class draw_device_i {
public:
    virtual ~draw_device_i() = default;
    // False when the state cannot be read.
    virtual bool get_sampler_state(int stage, int type, std::uint32_t& value) = 0;
    virtual void set_sampler_state(int stage, int type, std::uint32_t value) = 0;
    virtual void clear(std::span<const rect_t> rects, std::uint32_t flags, std::uint32_t colour,
                       float z, std::uint32_t stencil) = 0;
    // Sets the device's world transform and the cached copy beside it.
    virtual void set_world_transform(const graphic::matrix_t& matrix) = 0;
    virtual bool capture_blend(blend_state_t& state) = 0;
    virtual void restore_blend(const blend_state_t& state) = 0;
    virtual void apply_blend_preset(int preset) = 0;
    // Opens the state of 2D drawing until the handle is dropped; null when
    // the device keeps no such state.
    virtual std::shared_ptr<void> open_2d_state() { return nullptr; }
};

void set_draw_device(draw_device_i* device);
draw_device_i& draw_device();
const seam_base_t& draw_device_seam();

}  // namespace vessik::core
