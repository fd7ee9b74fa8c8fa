// What both back ends offer alike.
#include "platform/gpu/backend.h"

#include <algorithm>
#include <atomic>

#include "platform/gpu/device.h"

namespace gpu {

// Counting starts at 1, so the 0 that a ResidentSource holds by default is not handed out as an
// id. Relaxed order is enough, because callers need distinct numbers and no ordering of other
// memory.
std::uint64_t NextResidentId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Assigns the shared fields and replaces the three format lists, so a back end sets its own limits
// after this call and leaves the identifier, modes and multisample types to its own code.
void FillCommonAdapter(AdapterInfo& adapter) {
    Caps& caps = adapter.caps;
    caps.caps3 = kCaps3AlphaFullscreenFlipOrDiscard;
    caps.dev_caps = kDevCapsHwTransformAndLight;
    caps.raster_caps = kPRasterCapsScissorTest;
    caps.texture_caps = kPTextureCapsMipMap;
    // The samplers filter point or linear; an anisotropic filter state is
    // sampled as linear, so no anisotropy is offered.
    caps.texture_filter_caps =
        kPtfCapsMinPoint | kPtfCapsMinLinear | kPtfCapsMagPoint | kPtfCapsMagLinear;
    caps.max_anisotropy = 1;
    caps.max_simultaneous_textures = 8;
    caps.max_texture_blend_stages = 8;
    caps.max_active_lights = 8;
    caps.max_streams = 1;
    // The low half is the version, 0x0300 for 3.0; the high half tells vertex (FFFE) from pixel
    // (FFFF) shaders.
    caps.vertex_shader_version = 0xFFFE0300u;
    caps.pixel_shader_version = 0xFFFF0300u;
    adapter.texture_formats = {kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5,        kFmtX1R5G5B5,
                               kFmtA1R5G5B5, kFmtA4R4G4B4, kFmtX4R4G4B4,      kFmtA8,
                               kFmtL8,       kFmtA8L8,     kFmtA8B8G8R8,      kFmtX8B8G8R8,
                               kFmtR8G8B8,   kFmtR32F,     kFmtA32B32G32R32F, kFmtDxt1,
                               kFmtDxt2,     kFmtDxt3,     kFmtDxt4,          kFmtDxt5};
    adapter.render_target_formats = {kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtR5G6B5,
                                     kFmtA8B8G8R8, kFmtR32F,     kFmtA32B32G32R32F};
    adapter.depth_formats = {kFmtD16, kFmtD24S8, kFmtD24X8, kFmtD32, kFmtD15S1, kFmtD24X4S4};
}

// Right and bottom are edges, not sizes: a viewport at x 10 with width 100 ends at 110, and a
// scissor from 50 to 200 narrows that to 50 to 110. Rectangles that do not overlap give a right at
// or below left, or a bottom at or below top.
Rect ClearArea(const DeviceState& state) {
    const Viewport& v = state.viewport;
    Rect area{std::int32_t(v.x), std::int32_t(v.y), std::int32_t(v.x + v.width),
              std::int32_t(v.y + v.height)};
    if (state.render[kRsScissorTestEnable]) {
        area.left = std::max(area.left, state.scissor.left);
        area.top = std::max(area.top, state.scissor.top);
        area.right = std::min(area.right, state.scissor.right);
        area.bottom = std::min(area.bottom, state.scissor.bottom);
    }
    return area;
}

}  // namespace gpu
