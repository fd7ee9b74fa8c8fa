// A curved arrow over the battle field from one world point to another: a
// flat ribbon along an arc, a constant number of screen pixels wide, that
// widens into a head near its end and is outlined by an antialiased line.
// The geometry is built once, in screen space for the camera of that moment,
// and turned back into world points, so the arrow keeps the look it was
// built with when the camera moves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/node.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace gpu {
class Line;
}

namespace vessik::core {
class scene_3d_t;
}

namespace vessik::Interface {

// Opaque pure red: a half-transparent red ribbon with a dark red outline.
inline constexpr std::uint32_t kArrowColour = 0xffff0000u;
// The 3-D host's render phase the arrow draws in.
inline constexpr std::int32_t kArrowRenderPhase = 7;

struct arrow_geometry_t {
    // 16 bytes, vertex format XYZ | DIFFUSE.
    struct vertex_t {
        float x, y, z;
        std::uint32_t colour;
    };

    // The ribbon in pairs of edge points: one pair per sample, and the head's
    // base after the pair of sample `head_start`.
    std::vector<vertex_t> ribbon;
    // The same points in the outline colour, drawn for back-facing triangles.
    std::vector<vertex_t> back;
    std::vector<std::uint16_t> indices;  // triangle list
    // Closed loop around the ribbon.
    std::vector<gpu::Vector3> outline;
    std::int32_t head_start = 0;
    std::uint32_t outline_colour = 0;
};

// The arrow's samples along the arc from `from` to `to`, which rises
// `height` above the straight line at its middle, projected and turned back
// through `view_projection` and `viewport`; half widths scale with
// `frame_scale`. An arrow from a point to itself has no geometry.
arrow_geometry_t build_arrow_geometry(std::uint32_t colour, const gpu::Vector3& from,
                                      const gpu::Vector3& to, float height,
                                      const gpu::Viewport& viewport,
                                      const gpu::Matrix& view_projection, double frame_scale);

class arrow_t final : public render::node_t {
public:
    // Builds the geometry for the shared camera record of this frame.
    arrow_t(std::uint32_t colour, const gpu::Vector3& from, const gpu::Vector3& to, float height);
    ~arrow_t() override;

    void render(const render::layer_record_t& layer) override;

    const arrow_geometry_t& geometry() const { return geometry_; }

private:
    static void on_device_lost(int phase, int success, void* data);

    arrow_geometry_t geometry_;
    gpu::Line* line_ = nullptr;
};

// A red arrow in the host's render list while the caller keeps it.
std::shared_ptr<arrow_t> make_arrow(core::scene_3d_t& host, const gpu::Vector3& from,
                                    const gpu::Vector3& to, float height);

}  // namespace vessik::Interface
