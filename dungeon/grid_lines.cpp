/*
 * Draws line overlays on the floor: the grid round walkable cells, squares in chosen cells, and
 * rows of squares running out from a rectangle. Each line shape first works out world-space
 * polylines of fixed length and hands them to a common line set. That set projects them to find
 * which are on screen, and its two drawers, one depth-tested and one see-through, draw the
 * survivors from a shared list. Fans and obliques build no lines themselves but gather rays
 * through get_raw_grid_dir.
 */
#include "dungeon/grid_lines.h"

#include <cmath>
#include <limits>

#include "app/frame_hooks.h"
#include "core/pre_shared.h"
#include "dungeon/cell.h"
#include "dungeon/overlay_cache.h"
#include "graphics/device/d3d_application.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::stratum {
namespace {

constexpr float kLineHeight = 0.2f;
constexpr float kHalfCell = 2.5f;
constexpr float kHalfSquare = 2.0f;
constexpr std::uint32_t kDepthTestedAlpha = 191;
constexpr std::uint32_t kSeeThroughAlpha = 64;
constexpr std::int32_t kDepthTestedPriority = std::int32_t(0x80000004u);
constexpr std::int32_t kSeeThroughPriority = 6;
constexpr std::uint32_t kGridLineColour = 0xFFFFFFFF;
constexpr std::uint32_t kFanColour = 0xFFFF8000;
constexpr std::uint32_t kObliqueColour = 0xFFFFFF00;

// Priorities add as 32-bit integers and wrap.
std::int32_t add_priority(std::int32_t order, std::int32_t base) {
    // Adding as unsigned avoids signed overflow, which is undefined. Order 1 on 0x80000004 gives
    // 0x80000005, one above order 0.
    return std::int32_t(std::uint32_t(order) + std::uint32_t(base));
}

bool walkable(const implement_t& layout, grid_no n) {
    const std::vector<cell_t>& cells = layout.map().cells;
    const cell_t& cell =
        n >= 0 && std::size_t(n) < cells.size() ? cells[std::size_t(n)] : outside_cell();
    return cell.floor != 0;
}

// Every edge touching a walkable cell once: each walkable cell gives its
// east and south edges, and its west and north edges where that neighbour
// does not give them. Row 0 and cell (0, 1) are not looked at; a cell in
// column 0 compares with the last cell of the row above as its west
// neighbour, which the layouts' wall margins make harmless.
std::shared_ptr<const std::vector<implement_t::segment_t>> build_grid_segments(
    const implement_t& layout) {
    auto segments = std::make_shared<std::vector<implement_t::segment_t>>();
    const std::int32_t width = layout.width(), count = layout.count();
    segments->reserve(std::size_t(layout.height()) * std::size_t(width) * 4);
    // Starting at width + 1 keeps n - 1 and n - width at 0 or more. Two walkable cells side by
    // side, with none around them, give 4 + 3 = 7 segments: the right one leaves out its west
    // edge, which the left one gave as its east.
    for (grid_no n = width + 1; n < count; ++n) {
        if (!walkable(layout, n)) continue;
        const gpu::Vector3 centre = grid_no_to_world(n);
        const float X = centre.x, Z = centre.z, h = kLineHeight, e = kHalfCell;
        segments->push_back({{{X + e, h, Z + e}, {X + e, h, Z - e}}});
        segments->push_back({{{X - e, h, Z - e}, {X + e, h, Z - e}}});
        if (!walkable(layout, n - 1)) segments->push_back({{{X - e, h, Z + e}, {X - e, h, Z - e}}});
        if (!walkable(layout, n - width))
            segments->push_back({{{X - e, h, Z + e}, {X + e, h, Z + e}}});
    }
    // With no walkable cell the list still gets one segment, of NaN points, which inside_display
    // rejects, so it is not drawn.
    if (segments->empty()) segments->push_back({{none_world_point(), none_world_point()}});
    return segments;
}

std::vector<std::array<gpu::Vector3, 5>> squares_of(const implement_t& layout,
                                                    const std::vector<point_t>& cells) {
    std::vector<std::array<gpu::Vector3, 5>> squares;
    squares.reserve(std::max<std::size_t>(cells.size(), 1));
    for (const point_t& cell : cells) squares.push_back(cell_square(layout, cell));
    if (squares.empty()) squares.push_back(cell_square(layout, kNonePoint));
    return squares;
}

// Squares run from the cell after start up to the first unwalkable one or the layout's edge; start
// itself is left out. From (2, 3) with offset (1, 0) the first is (3, 3), and cells behind a gap
// are not reached.
std::vector<std::array<gpu::Vector3, 5>> ray_squares(const implement_t& layout, point_t start,
                                                     std::int32_t direction) {
    std::vector<std::array<gpu::Vector3, 5>> squares;
    const point_t offset = dir_offset(direction);
    // A zero offset would stay on one cell and never end the loop.
    if (offset.x != 0 || offset.y != 0) {
        const std::int32_t width = layout.width(), height = layout.height();
        squares.reserve(std::size_t(width) + std::size_t(height) + 1);
        // The range test has to come before walkable, as x = -1 would otherwise index the last
        // cell of the row above.
        for (point_t c{start.x + offset.x, start.y + offset.y};
             c.x >= 0 && c.x < width && c.y >= 0 && c.y < height &&
             walkable(layout, c.x + c.y * width);
             c = {c.x + offset.x, c.y + offset.y}) {
            squares.push_back(cell_square(layout, c));
        }
    }
    if (squares.empty()) squares.push_back(cell_square(layout, kNonePoint));
    return squares;
}

}  // namespace

// Any ordered comparison with NaN is false, so a polyline made of these points fails the display
// test.
gpu::Vector3 none_world_point() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {nan, nan, nan};
}

// Division rounds down: alpha 0x80 with numerator 191 gives 128 * 191 / 255 = 95. The numerator
// must not pass 255, or the result could outgrow its 8 bits.
std::uint32_t scale_alpha(std::uint32_t argb, std::uint32_t numerator) {
    return (((argb >> 24) * numerator / 255) << 24) | (argb & 0x00FFFFFFu);
}

// Right and bottom are exclusive: in an area from 0 to 800, x = 0 is inside and x = 800 is not.
bool inside_display(const gpu::Vector3& p) {
    const app::content_rect_t& area = app::content_rect();
    return float(area.left) <= p.x && p.x < float(area.right) && float(area.top) <= p.y &&
           p.y < float(area.bottom);
}

std::array<gpu::Vector3, 5> cell_square(const implement_t& layout, point_t cell) {
    const float_point_t c = grid_to_float(cell);
    const float X = grid_axis_to_world(c.x, layout.width(), false);
    const float Z = grid_axis_to_world(c.y, layout.height(), true);
    const float s = kHalfSquare, h = kLineHeight;
    // The fifth point repeats the first, since a polyline does not close itself.
    return {{{X - s, h, Z - s},
             {X + s, h, Z - s},
             {X + s, h, Z + s},
             {X - s, h, Z + s},
             {X - s, h, Z - s}}};
}

// The line set.

implement_t::base_line_t<0>::base_line_t(std::shared_ptr<base_line_t> self, implement_t& layout,
                                         const gpu::Vector3* points, std::uint32_t polylines,
                                         std::uint32_t length, std::uint32_t colour,
                                         std::int32_t order)
    : length_(length), points_(points), count_(polylines * length), colour_(colour) {
    set_priority_id(add_priority(order, kDepthTestedPriority));
    set_depth(1.0f);
    // A missing device or a failed CreateLine leaves line_ null. The set still registers and
    // projects, but the drawers and set_width then do nothing.
    if (gpu::Device* device = graphic::device();
        device != nullptr && gpu::Succeeded(gpu::CreateLine(device, line_.Put()))) {
        line_->SetAntialias(true);
        line_->SetWidth(float(app::screen_scale()));
    } else {
        line_.Reset();
    }
    projected_.resize(count_);
    visible_.reserve(count_);
    draw::container_t* draws = layout.draws();
    if (draws != nullptr) draws->add(std::move(self));
    drawers_[0] = pre_shared::make<drawer_t>(*this, add_priority(order, kDepthTestedPriority),
                                             scale_alpha(colour, kDepthTestedAlpha), true, draws);
    drawers_[1] = pre_shared::make<drawer_t>(*this, add_priority(order, kSeeThroughPriority),
                                             scale_alpha(colour, kSeeThroughAlpha), false, draws);
    // The callback gets this as its data, so the set must stay at one address, and the destructor
    // has to unregister the same function and pointer pair.
    RegisterDeviceLostCallback(&on_device_lost, this);
}

implement_t::base_line_t<0>::~base_line_t() {
    UnregisterDeviceLostCallback(&on_device_lost, this);
}

void implement_t::base_line_t<0>::set_width(float width) {
    if (line_) line_->SetWidth(width);
}

// A line object holds device resources that must be released before a device reset and restored
// afterwards; success 0 is taken as the loss, other values as the reset.
void implement_t::base_line_t<0>::on_device_lost(int /*phase*/, int success, void* data) {
    gpu::Line* line = static_cast<base_line_t*>(data)->line_.Get();
    if (line == nullptr) return;
    if (success == 0)
        line->OnLostDevice();
    else
        line->OnResetDevice();
}

void implement_t::base_line_t<0>::prepare(draw::context_t&) {
    const render::view_record_t& view = render::shared_view_record();
    if (projected_.empty() || view_stamp_ == view.version) return;
    view_stamp_ = view.version;
    gpu::Vec3ProjectArray(projected_.data(), sizeof(gpu::Vector3), points_, sizeof(gpu::Vector3),
                          view.viewport, nullptr, nullptr, &view.view_projection, count_);
    visible_.clear();
    for (std::uint32_t first = 0; first + length_ <= count_; first += length_) {
        for (std::uint32_t i = first; i < first + length_; ++i) {
            if (!inside_display(projected_[i])) continue;
            // World points are stored, not projected ones, because DrawTransform applies the
            // view-projection itself. One point inside keeps the whole polyline, and break stops
            // it from being added twice: with length 5, point 7 inside copies points 5 to 9.
            visible_.insert(visible_.end(), points_ + first, points_ + first + length_);
            break;
        }
    }
}

implement_t::base_line_t<0>::drawer_t::drawer_t(std::shared_ptr<drawer_t> self, base_line_t& owner,
                                                std::int32_t priority, std::uint32_t colour,
                                                bool depth_test, draw::container_t* draws)
    : colour_(colour), depth_test_(depth_test), owner_(&owner) {
    set_priority_id(priority);
    set_depth(1.0f);
    if (draws != nullptr) draws->add(std::move(self));
}

void implement_t::base_line_t<0>::drawer_t::draw(draw::context_t&) {
    gpu::Line* line = owner_->line();
    if (line == nullptr) return;
    const gpu::Matrix& transform = render::shared_view_record().view_projection;
    graphic::state_stack_t states;
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsZEnable, depth_test_ ? 1 : 0);
    // Without Begin the renderer brackets each draw by itself.
    const bool begun = gpu::Succeeded(line->Begin());
    const std::vector<gpu::Vector3>& visible = owner_->visible();
    const std::uint32_t k = owner_->polyline_length();
    // k is the shape's fixed length, 2 for grid segments and 5 for squares. It must not be 0, or
    // the loop would not move on.
    for (std::size_t i = 0; i + k <= visible.size(); i += k)
        line->DrawTransform(&visible[i], k, &transform, colour_);
    if (begun) line->End();
}

// The shapes.

implement_t::grid_line_t::grid_line_t(std::shared_ptr<grid_line_t> self, implement_t& layout,
                                      std::shared_ptr<const std::vector<segment_t>> segments)
    : shared_source_t<2>(std::move(segments)),
      base_line_t<2>(std::move(self), layout, shared_source_t<2>::data(),
                     std::uint32_t(entries->size()), kGridLineColour, /*order=*/0) {}

// The base that owns the squares comes first, so it exists before the line set takes a pointer to
// its data and outlives that set. cells is read for the squares before being moved into cells_.
implement_t::raw_grid_pts_t::raw_grid_pts_t(std::shared_ptr<raw_grid_pts_t> self,
                                            implement_t& layout, std::vector<point_t> cells,
                                            std::uint32_t colour)
    : unique_source_t<5>(squares_of(layout, cells)),
      base_line_t<5>(std::move(self), layout, unique_source_t<5>::data(),
                     std::uint32_t(entries.size()), colour, /*order=*/0),
      cells_(std::move(cells)) {
    set_width(float(app::screen_scale()) * 3);
}

// Order 1 puts both drawers one priority above those of the outlines: 0x80000005 and 7 against
// 0x80000004 and 6.
implement_t::raw_grid_dir_t::raw_grid_dir_t(std::shared_ptr<raw_grid_dir_t> self,
                                            implement_t& layout, point_t start,
                                            std::int32_t direction, std::uint32_t colour)
    : unique_source_t<5>(ray_squares(layout, start, direction)),
      base_line_t<5>(std::move(self), layout, unique_source_t<5>::data(),
                     std::uint32_t(entries.size()), colour, /*order=*/1),
      start_(start),
      direction_(direction) {
    set_width(float(app::screen_scale()) * 3);
}

// Even directions send a ray from every cell along one side, odd ones a single ray from a corner.
// For columns 2 to 4 (x0 = 2, x1 = 5), direction 0 asks for three rays from row y0; a direction
// outside 0 to 7 leaves the fan empty.
implement_t::grid_dir_t::grid_dir_t(implement_t& layout, const rect_t& rect, std::int32_t direction)
    : direction_(direction), rect_(rect) {
    const auto ray = [&](std::int32_t x, std::int32_t y) {
        rays_.push_back(layout.get_raw_grid_dir({x, y}, direction, kFanColour));
    };
    switch (direction) {
        case 0:
            for (std::int32_t x = rect.x0; x < rect.x1; ++x) ray(x, rect.y0);
            break;
        case 1:
            ray(rect.x1 - 1, rect.y0);
            break;
        case 2:
            for (std::int32_t y = rect.y0; y < rect.y1; ++y) ray(rect.x1 - 1, y);
            break;
        case 3:
            ray(rect.x1 - 1, rect.y1 - 1);
            break;
        case 4:
            for (std::int32_t x = rect.x0; x < rect.x1; ++x) ray(x, rect.y1 - 1);
            break;
        case 5:
            ray(rect.x0, rect.y1 - 1);
            break;
        case 6:
            for (std::int32_t y = rect.y0; y < rect.y1; ++y) ray(rect.x0, y);
            break;
        case 7:
            ray(rect.x0, rect.y0);
            break;
        default:
            break;
    }
}

// The corners pair with the odd directions exactly as in grid_dir_t, but the different colour
// keeps these rays from being shared with a fan's.
implement_t::grid_oblique_t::grid_oblique_t(implement_t& layout, const rect_t& rect)
    : rect_(rect),
      rays_{layout.get_raw_grid_dir({rect.x1 - 1, rect.y0}, 1, kObliqueColour),
            layout.get_raw_grid_dir({rect.x1 - 1, rect.y1 - 1}, 3, kObliqueColour),
            layout.get_raw_grid_dir({rect.x0, rect.y1 - 1}, 5, kObliqueColour),
            layout.get_raw_grid_dir({rect.x0, rect.y0}, 7, kObliqueColour)} {}

// The layout's requests.

std::shared_ptr<implement_t::grid_line_t> implement_t::get_grid_line() {
    if (std::shared_ptr<grid_line_t> live = grid_line_.lock()) return live;
    // The segments are kept by the layout once built, while the line set is held weakly. When its
    // last user lets go, the next request can make a new set from the same segments without
    // walking the map.
    if (!grid_segments_) grid_segments_ = build_grid_segments(*this);
    std::shared_ptr<grid_line_t> made = pre_shared::make<grid_line_t>(*this, grid_segments_);
    grid_line_ = made;
    return made;
}

std::shared_ptr<implement_t::raw_grid_pts_t> implement_t::get_raw_grid_pts(
    std::vector<point_t>& cells, std::uint32_t colour) {
    return find_or_make(
        outlines_,
        [&](const raw_grid_pts_t& o) { return o.colour() == colour && o.cells() == cells; },
        [&] { return pre_shared::make<raw_grid_pts_t>(*this, std::move(cells), colour); });
}

// Start, direction and colour must all agree for a ray to be reused, so fans that overlap can
// share one ray between them.
std::shared_ptr<implement_t::raw_grid_dir_t> implement_t::get_raw_grid_dir(point_t start,
                                                                           std::int32_t direction,
                                                                           std::uint32_t colour) {
    return find_or_make(
        rays_,
        [&](const raw_grid_dir_t& r) {
            return r.colour() == colour && r.direction() == direction && r.start() == start;
        },
        [&] { return pre_shared::make<raw_grid_dir_t>(*this, start, direction, colour); });
}

// Making a fan calls get_raw_grid_dir, which searches rays_; fans_ itself is not touched again
// while its own search is under way.
std::shared_ptr<implement_t::grid_dir_t> implement_t::get_grid_dir(const rect_t& rect,
                                                                   std::int32_t direction) {
    return find_or_make(
        fans_, [&](const grid_dir_t& f) { return f.direction() == direction && f.rect() == rect; },
        [&] { return std::make_shared<grid_dir_t>(*this, rect, direction); });
}

std::shared_ptr<implement_t::grid_oblique_t> implement_t::get_grid_oblique(const rect_t& rect) {
    return find_or_make(
        obliques_, [&](const grid_oblique_t& o) { return o.rect() == rect; },
        [&] { return std::make_shared<grid_oblique_t>(*this, rect); });
}

}  // namespace vessik::stratum
