// The line overlays of a floor layout. A line set holds N polylines of K
// world points, projects them to the screen once per camera or viewport
// change, keeps the polylines with a point inside the display area, and
// two drawers draw those through the line renderer: one against the depth
// buffer, one faint and see-through. The shapes built on it: the edges of
// the walkable cells, square outlines around cells, rays of outlined cells
// that run to a wall, and the fans and oblique sets of rays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/node.h"
#include "dungeon/grid.h"
#include "dungeon/layout.h"
#include "platform/gpu/line.h"
#include "platform/gpu/math.h"
#include "platform/gpu/unknown.h"

namespace vessik::stratum {

// The polyline (or quad) length of a set's points: 2 a segment, 5 a closed
// square, 4 a filled quad.
template <int K>
struct declare_primitive_t {
    static constexpr std::uint32_t primitive_length = K;
};

// Points a set owns: one entry of K world points per polyline.
template <int K>
struct unique_source_t {
    using entry_t = std::array<gpu::Vector3, K>;
    static_assert(sizeof(entry_t) == K * sizeof(gpu::Vector3), "entries lie end to end");
    explicit unique_source_t(std::vector<entry_t> owned) : entries(std::move(owned)) {}
    const gpu::Vector3* data() const { return entries.front().data(); }
    std::vector<entry_t> entries;
};

// Points the layout keeps and the set shares.
template <int K>
struct shared_source_t {
    using entry_t = std::array<gpu::Vector3, K>;
    static_assert(sizeof(entry_t) == K * sizeof(gpu::Vector3), "entries lie end to end");
    explicit shared_source_t(std::shared_ptr<const std::vector<entry_t>> shared)
        : entries(std::move(shared)) {}
    const gpu::Vector3* data() const { return entries->front().data(); }
    std::shared_ptr<const std::vector<entry_t>> entries;
};

// The world point of no cell: never inside the display, never drawn.
gpu::Vector3 none_world_point();
// A colour with its alpha scaled by numerator / 255, rounded down.
std::uint32_t scale_alpha(std::uint32_t argb, std::uint32_t numerator);
// Whether a projected point lies inside the display area (NaN never does).
bool inside_display(const gpu::Vector3& screen);

// The line set. Its own node projects (prepare); its drawers draw.
template <>
class implement_t::base_line_t<0> : public draw::node_t {
public:
    class drawer_t;

    // Registers the set and its two drawers in the layout's draw container:
    // the depth-tested drawer at order + 0x80000004 with alpha * 191 / 255,
    // the see-through drawer at order + 6 with alpha * 64 / 255. The points
    // (N x K) stay the source's. Without a device the set has no line
    // renderer and draws nothing.
    base_line_t(std::shared_ptr<base_line_t> self, implement_t& layout, const gpu::Vector3* points,
                std::uint32_t polylines, std::uint32_t length, std::uint32_t colour,
                std::int32_t order);
    ~base_line_t() override;

    // Projects every point and picks the polylines on screen, when the view
    // record's stamp moved since the last projection.
    void prepare(draw::context_t& context) override;
    void draw(draw::context_t&) override {}

    gpu::Line* line() const { return line_.Get(); }
    std::uint32_t colour() const { return colour_; }
    std::uint32_t polyline_length() const { return length_; }
    std::uint32_t point_count() const { return count_; }
    const gpu::Vector3* points() const { return points_; }
    // The world points of the polylines found on screen, K each.
    const std::vector<gpu::Vector3>& visible() const { return visible_; }
    const std::array<std::shared_ptr<drawer_t>, 2>& drawers() const { return drawers_; }

protected:
    // The outlines and rays draw three times as wide as the grid lines.
    void set_width(float width);

private:
    static void on_device_lost(int phase, int success, void* data);

    gpu::Ref<gpu::Line> line_;
    std::uint32_t view_stamp_ = 0;
    std::uint32_t length_;
    const gpu::Vector3* points_;
    std::uint32_t count_;
    std::vector<gpu::Vector3> projected_;
    std::vector<gpu::Vector3> visible_;
    std::array<std::shared_ptr<drawer_t>, 2> drawers_;
    std::uint32_t colour_;
};

class implement_t::base_line_t<0>::drawer_t : public draw::node_t {
public:
    drawer_t(std::shared_ptr<drawer_t> self, base_line_t& owner, std::int32_t priority,
             std::uint32_t colour, bool depth_test, draw::container_t* draws);
    // Each visible polyline through the view x projection in the colour, Z
    // writes off and the Z test as the drawer says; each Z state only when
    // it can be read, and put back after.
    void draw(draw::context_t& context) override;

    std::uint32_t colour() const { return colour_; }
    bool depth_test() const { return depth_test_; }

private:
    std::uint32_t colour_;
    bool depth_test_;
    base_line_t* owner_;
};

template <int K>
class implement_t::base_line_t : public implement_t::base_line_t<0>, public declare_primitive_t<K> {
public:
    base_line_t(std::shared_ptr<base_line_t> self, implement_t& layout, const gpu::Vector3* points,
                std::uint32_t polylines, std::uint32_t colour, std::int32_t order)
        : base_line_t<0>(std::move(self), layout, points, polylines, K, colour, order) {}
};

// The edges of the walkable cells, shared with the layout; white, one
// interface pixel wide.
class implement_t::grid_line_t : public shared_source_t<2>, public base_line_t<2> {
public:
    grid_line_t(std::shared_ptr<grid_line_t> self, implement_t& layout,
                std::shared_ptr<const std::vector<segment_t>> segments);
};

// A square outline around each cell of a list; an empty list gives one
// square of none points.
class implement_t::raw_grid_pts_t : public unique_source_t<5>, public base_line_t<5> {
public:
    raw_grid_pts_t(std::shared_ptr<raw_grid_pts_t> self, implement_t& layout,
                   std::vector<point_t> cells, std::uint32_t colour);
    const std::vector<point_t>& cells() const { return cells_; }

private:
    std::vector<point_t> cells_;
};

// A ray: the outlined cells after start in the direction while they are
// inside the grid and walkable; one square of none points when there is
// none (a wall at once, or a direction outside 0 to 7).
class implement_t::raw_grid_dir_t : public unique_source_t<5>, public base_line_t<5> {
public:
    raw_grid_dir_t(std::shared_ptr<raw_grid_dir_t> self, implement_t& layout, point_t start,
                   std::int32_t direction, std::uint32_t colour);
    point_t start() const { return start_; }
    std::int32_t direction() const { return direction_; }

private:
    point_t start_;
    std::int32_t direction_;
};

// The orange rays of a direction from each cell of the rectangle's side
// facing it (one from the corner for a diagonal).
class implement_t::grid_dir_t {
public:
    grid_dir_t(implement_t& layout, const rect_t& rect, std::int32_t direction);
    const rect_t& rect() const { return rect_; }
    std::int32_t direction() const { return direction_; }
    const std::vector<std::shared_ptr<raw_grid_dir_t>>& rays() const { return rays_; }

private:
    std::int32_t direction_;
    rect_t rect_;
    std::vector<std::shared_ptr<raw_grid_dir_t>> rays_;
};

// The yellow diagonal rays from the rectangle's corners: north-east,
// south-east, south-west, north-west.
class implement_t::grid_oblique_t {
public:
    grid_oblique_t(implement_t& layout, const rect_t& rect);
    const rect_t& rect() const { return rect_; }
    const std::array<std::shared_ptr<raw_grid_dir_t>, 4>& rays() const { return rays_; }

private:
    rect_t rect_;
    std::array<std::shared_ptr<raw_grid_dir_t>, 4> rays_;
};

// The square of a cell (outlines and rays): 4 x 4 world units inside the
// cell at height 0.2, closed by its first point again; none coordinates give
// NaN.
std::array<gpu::Vector3, 5> cell_square(const implement_t& layout, point_t cell);

}  // namespace vessik::stratum
