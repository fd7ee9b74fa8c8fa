// The filled overlays of a floor layout: translucent squares over chosen
// cells, projected to the screen on the CPU by the line sets' rule and drawn
// as pre-transformed triangles whose alpha pulses while the game advances;
// and a textured frame around a rectangle of cells, drawn flat on the floor
// and again floating above it, where it shows through what stands in front.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/node.h"
#include "dungeon/grid_lines.h"
#include "dungeon/layout.h"
#include "graphics/device/file_texture.h"
#include "platform/gpu/math.h"

namespace vessik::stratum {

// The box set. Its own node projects (prepare); its drawers draw.
class implement_t::base_box_n : public draw::node_t {
public:
    class drawer_t;

    // A pre-transformed, coloured vertex (20 bytes).
    struct vertex_t {
        float x, y, z, rhw;
        std::uint32_t colour;
    };
    // Quads drawn by one indexed call: their 16-bit indices reach 65535.
    static constexpr std::uint32_t kBatchQuads = 16384;

    // Registers the set and its two drawers (each also as an advancer):
    // depth-tested at 0x80000004 with alpha * 191 / 255, see-through at 6
    // with alpha * 64 / 255. The points (4 per quad) stay the source's.
    base_box_n(std::shared_ptr<base_box_n> self, implement_t& layout, const gpu::Vector3* points,
               std::uint32_t quads, std::uint32_t colour);

    // Projects every point and keeps the quads with a corner inside the
    // display area as vertices, when the view record's stamp moved.
    void prepare(draw::context_t& context) override;
    void draw(draw::context_t&) override {}

    const std::array<std::uint32_t, 2>& colours() const { return colours_; }
    std::vector<vertex_t>& vertices() { return vertices_; }
    // 6 per visible quad, (0, 1, 2, 2, 3, 0) + 4q, for at most one batch.
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    const std::array<std::shared_ptr<drawer_t>, 2>& drawers() const { return drawers_; }

private:
    std::uint32_t view_stamp_ = 0;
    const gpu::Vector3* points_;
    std::uint32_t count_;
    std::vector<gpu::Vector3> projected_;
    std::array<std::uint32_t, 2> colours_;
    std::vector<vertex_t> vertices_;
    std::vector<std::uint16_t> indices_;
    std::array<std::shared_ptr<drawer_t>, 2> drawers_;
};

class implement_t::base_box_n::drawer_t : public draw::node_t, public advancer::node_t {
public:
    drawer_t(std::shared_ptr<drawer_t> self, base_box_n& owner, std::int32_t priority,
             std::int32_t colour_index, bool depth_test, draw::container_t* draws,
             advancer::container_t* advancers);
    // While the game advances: phase += 2 dt, pulse = |cos(phase)|.
    void advance(const advance_info_t& info) override;
    // The set's colour with its alpha times the pulse into every vertex, then
    // the quads without texture, alpha test, depth writes or culling, the
    // depth test as the drawer says; each state only when it can be read,
    // and put back after.
    void draw(draw::context_t& context) override;

    std::int32_t colour_index() const { return colour_index_; }
    bool depth_test() const { return depth_test_; }
    double phase() const { return phase_; }
    double pulse() const { return pulse_; }

private:
    std::int32_t colour_index_;
    bool depth_test_;
    double phase_ = 0.0;
    double pulse_ = 1.0;
    base_box_n* owner_;
};

class implement_t::base_box_t : public implement_t::base_box_n, public declare_primitive_t<4> {
public:
    using base_box_n::base_box_n;
};

// A filled square 4 x 4 world units inside each cell of a list, at height
// 0.175; an empty list gives one quad of none points.
class implement_t::raw_grid_box_t : public unique_source_t<4>, public base_box_t {
public:
    raw_grid_box_t(std::shared_ptr<raw_grid_box_t> self, implement_t& layout,
                   std::vector<point_t> cells, std::uint32_t colour);
    const std::vector<point_t>& cells() const { return cells_; }
    std::uint32_t colour() const { return colour_; }

private:
    std::vector<point_t> cells_;
    std::uint32_t colour_;
};

// The frame around a rectangle: a dark quad on the floor 0.075 cells beyond
// the rectangle's cells, and a white one at height 2, 0.2 cells beyond,
// drawn twice: once against the depth buffer (lo), once through everything
// (hi, fainter).
class implement_t::grid_enclosed_t {
public:
    // Position, colour and texture coordinates (24 bytes).
    struct vertex_t {
        float x, y, z;
        std::uint32_t colour;
        float u, v;
    };
    class drawer_t;
    class lo_t;
    class hi_t;

    grid_enclosed_t(implement_t& layout, const rect_t& rect);

    const std::shared_ptr<graphic::file_texture_t>& texture() const { return texture_; }
    const std::array<vertex_t, 12>& vertices() const { return vertices_; }
    const std::shared_ptr<lo_t>& lo() const { return lo_; }
    const std::shared_ptr<hi_t>& hi() const { return hi_; }

private:
    std::shared_ptr<graphic::file_texture_t> texture_;
    std::array<vertex_t, 12> vertices_{};
    std::shared_ptr<lo_t> lo_;
    std::shared_ptr<hi_t> hi_;
};

class implement_t::grid_enclosed_t::drawer_t : public draw::node_t {
public:
    drawer_t(grid_enclosed_t& owner, std::int32_t priority);

protected:
    // One indexed draw of the owner's 12 vertices.
    void draw_indexed(const std::uint16_t* indices, std::uint32_t triangles) const;

    grid_enclosed_t* owner_;
};

// The floor quad and the lower frame: texels with alpha above 96 write depth,
// the fainter ones do not.
class implement_t::grid_enclosed_t::lo_t : public drawer_t {
public:
    explicit lo_t(grid_enclosed_t& owner);
    void draw(draw::context_t& context) override;
};

// The upper frame, without depth test or writes.
class implement_t::grid_enclosed_t::hi_t : public drawer_t {
public:
    explicit hi_t(grid_enclosed_t& owner);
    void draw(draw::context_t& context) override;
};

}  // namespace vessik::stratum
