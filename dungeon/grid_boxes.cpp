/*
 * Builds and draws two floor markings: pulsing filled squares over a list of cells, and a textured
 * frame round a rectangle. For the squares, box_quads makes world corners, prepare projects them
 * and gathers the visible ones, and two drawers colour and draw that one shared vertex list, so
 * prepare has to run before them. The frame's 12 world-space vertices are computed once in its
 * constructor, and its drawers only pick index ranges out of them. The layout's get functions look
 * for a matching object before making one.
 */
#include "dungeon/grid_boxes.h"

#include <algorithm>
#include <cmath>

#include "core/pre_shared.h"
#include "dungeon/overlay_cache.h"
#include "graphics/device/device_state_records.h"
#include "graphics/sprites/scene_3d_layer.h"
#include "vlib/path_table.h"

namespace vessik::stratum {
namespace {

constexpr float kBoxHeight = 0.175f;
constexpr float kHalfBox = 2.0f;
// Alpha is 0x80, 128: the depth-tested drawer starts from 128 * 191 / 255 = 95 and the see-through
// one from 128 * 64 / 255 = 32, both rounded down.
constexpr std::uint32_t kBoxColour = 0x80FF4000;
constexpr std::int32_t kDepthTestedPriority = std::int32_t(0x80000004u);
constexpr std::int32_t kSeeThroughPriority = 6;
constexpr double kPulseSpeed = 2.0;  // phase per second of advancing time
// Each format must describe its vertex struct field by field, 20 bytes for the boxes and 24 for
// the frame; changing a struct means changing its format too.
constexpr std::uint32_t kBoxFvf = gpu::kFvfXyzRhw | gpu::kFvfDiffuse;
constexpr std::uint32_t kFrameFvf = gpu::kFvfXyz | gpu::kFvfDiffuse | gpu::kFvfTex1;
constexpr std::uint32_t kLinearFilter = 2;
constexpr std::uint32_t kFrameAlphaRef = 96;
constexpr std::int32_t kLoPriority = std::int32_t(0x8000000Eu);
constexpr std::int32_t kHiPriority = 16;
// The values go with first_vertex in kFrameQuads: 0 to 3 are the floor quad, 4 to 7 the lower
// frame, 8 to 11 the upper one. The floor quad is drawn before the frame.
constexpr std::uint16_t kLoIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
constexpr std::uint16_t kHiIndices[6] = {8, 9, 10, 8, 10, 11};

struct frame_quad_t {
    std::uint32_t first_vertex;
    // Counted from the centre of the outer cells, so 0.5 reaches their edge: 0.575 ends 0.075
    // cells outside, 0.7 ends 0.2 outside.
    float margin;  // cells beyond the rectangle's outer cells
    float height;  // world
    std::uint32_t colour;
};
constexpr frame_quad_t kFrameQuads[3] = {
    {/*first_vertex=*/0, /*margin=*/0.575f, /*height=*/0.2f, 0x80000000},  // floor, lo
    {/*first_vertex=*/4, /*margin=*/0.7f, /*height=*/2.0f, 0xC0FFFFFF},    // frame, lo
    {/*first_vertex=*/8, /*margin=*/0.7f, /*height=*/2.0f, 0x40FFFFFF},    // frame, hi
};

// Lists each square's corners in order round its edge, which the (0, 1, 2, 2, 3, 0) index pattern
// relies on. An empty list still yields one entry, hence the reserve of at least 1.
std::vector<std::array<gpu::Vector3, 4>> box_quads(const implement_t& layout,
                                                   const std::vector<point_t>& cells) {
    std::vector<std::array<gpu::Vector3, 4>> quads;
    quads.reserve(std::max<std::size_t>(cells.size(), 1));
    const auto quad = [&](point_t cell) {
        const float_point_t c = grid_to_float(cell);
        const float X = grid_axis_to_world(c.x, layout.width(), false);
        const float Z = grid_axis_to_world(c.y, layout.height(), true);
        const float s = kHalfBox, h = kBoxHeight;
        quads.push_back(
            {{{X - s, h, Z - s}, {X + s, h, Z - s}, {X + s, h, Z + s}, {X - s, h, Z + s}}});
    };
    for (const point_t& cell : cells) quad(cell);
    if (quads.empty()) quad(kNonePoint);
    return quads;
}

// The frame picture on stage 0, the frame's vertex format and linear
// filters, put back in reverse order when it ends.
struct frame_binding_t {
    explicit frame_binding_t(graphic::file_texture_t& picture)
        : texture(picture.ensure_loaded() ? picture.texture() : nullptr), fvf(kFrameFvf) {
        filters.sampler(0, gpu::kSampMagFilter, kLinearFilter);
        filters.sampler(0, gpu::kSampMinFilter, kLinearFilter);
    }
    // Members are constructed from the top down and destroyed from the bottom up, so this order
    // makes the filters go back first and the texture last.
    graphic::texture_stage_guard texture;
    graphic::fvf_guard fvf;
    graphic::state_stack_t filters;
};

}  // namespace

// The box set.

implement_t::base_box_n::base_box_n(std::shared_ptr<base_box_n> self, implement_t& layout,
                                    const gpu::Vector3* points, std::uint32_t quads,
                                    std::uint32_t colour)
    : points_(points),
      count_(quads * 4),
      colours_{scale_alpha(colour, 191), scale_alpha(colour, 64)} {
    set_priority_id(kDepthTestedPriority);
    set_depth(1.0f);
    draw::container_t* draws = layout.draws();
    if (draws != nullptr) draws->add(std::move(self));
    // Index 0 must go with the depth-tested drawer, because colours_ holds the 191 share first and
    // the 64 share second.
    drawers_[0] =
        pre_shared::make<drawer_t>(*this, kDepthTestedPriority, 0, true, draws, layout.advancers());
    drawers_[1] =
        pre_shared::make<drawer_t>(*this, kSeeThroughPriority, 1, false, draws, layout.advancers());
    projected_.resize(count_);
    vertices_.reserve(count_);
}

void implement_t::base_box_n::prepare(draw::context_t&) {
    const render::view_record_t& view = render::shared_view_record();
    if (projected_.empty() || view_stamp_ == view.version) return;
    view_stamp_ = view.version;
    gpu::Vec3ProjectArray(projected_.data(), sizeof(gpu::Vector3), points_, sizeof(gpu::Vector3),
                          view.viewport, nullptr, nullptr, &view.view_projection, count_);
    vertices_.clear();
    for (std::uint32_t first = 0; first + 4 <= count_; first += 4) {
        const gpu::Vector3* corner = &projected_[first];
        if (!std::any_of(corner, corner + 4, inside_display)) continue;
        // x and y are screen coordinates and z the projected depth, which lets the depth test work
        // on pre-transformed vertices. The colour is only a first value that each drawer
        // overwrites.
        for (int i = 0; i < 4; ++i)
            vertices_.push_back({corner[i].x, corner[i].y, corner[i].z, 1.0f, colours_[0]});
    }
    // The draw walks the vertices in batches that share one index pattern,
    // so the indices never pass one batch: beyond 16,384 quads 16-bit
    // indices would wrap onto the first vertices.
    const std::size_t quads = std::min<std::size_t>(vertices_.size() / 4, kBatchQuads);
    const std::size_t wanted = quads * 6;
    // The pattern depends only on the quad's number, so a shorter list is a prefix of a longer
    // one: shrinking cuts the end off, growing rebuilds from the start. Two quads need 12 indices,
    // the second six being 4, 5, 6, 6, 7, 4.
    if (indices_.size() < wanted) {
        indices_.clear();
        for (std::size_t q = 0; 6 * q < wanted; ++q) {
            // q stays below kBatchQuads, so b is at most 4 * 16383 = 65532 and b + 3 = 65535 still
            // fits 16 bits.
            const auto b = std::uint16_t(4 * q);
            indices_.insert(indices_.end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2),
                                             std::uint16_t(b + 2), std::uint16_t(b + 3), b});
        }
    } else if (indices_.size() > wanted) {
        indices_.resize(wanted);
    }
}

implement_t::base_box_n::drawer_t::drawer_t(std::shared_ptr<drawer_t> self, base_box_n& owner,
                                            std::int32_t priority, std::int32_t colour_index,
                                            bool depth_test, draw::container_t* draws,
                                            advancer::container_t* advancers)
    : colour_index_(colour_index), depth_test_(depth_test), owner_(&owner) {
    set_priority_id(priority);
    set_depth(1.0f);
    if (draws != nullptr) draws->add(std::shared_ptr<draw::node_t>(self));
    if (advancers != nullptr) ptr_container::push_weak(*advancers, std::move(self));
}

// |cos| repeats every pi of phase, about 1.57 seconds at this speed. While the game stands still
// the last pulse is kept, so the boxes hold their brightness.
void implement_t::base_box_n::drawer_t::advance(const advance_info_t& info) {
    if (!info.advancing) return;
    phase_ += kPulseSpeed * info.dt;
    pulse_ = std::fabs(std::cos(phase_));
}

void implement_t::base_box_n::drawer_t::draw(draw::context_t&) {
    const std::vector<std::uint16_t>& indices = owner_->indices();
    if (indices.empty()) return;
    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    const std::uint32_t base = owner_->colours()[std::size_t(colour_index_)];
    // Only alpha pulses: a base alpha of 95 at pulse 0.5 gives 47.5, rounded to 48.
    const double alpha = std::clamp(std::nearbyint(double(base >> 24) * pulse_), 0.0, 255.0);
    const std::uint32_t colour = (std::uint32_t(alpha) << 24) | (base & 0x00FFFFFFu);
    std::vector<vertex_t>& vertices = owner_->vertices();
    // The two drawers share these vertices, so each must repaint them all before its own draw.
    // That works since the UP draw call has finished reading the memory when it returns.
    for (vertex_t& vertex : vertices) vertex.colour = colour;

    graphic::texture_stage_guard texture(nullptr);
    graphic::fvf_guard fvf(kBoxFvf);
    graphic::state_stack_t states;
    states.render(gpu::kRsAlphaTestEnable, 0);
    states.render(gpu::kRsZWriteEnable, 0);
    states.render(gpu::kRsZEnable, depth_test_ ? 1 : 0);
    states.render(gpu::kRsCullMode, gpu::kCullNone);
    // Each batch passes its own first vertex as the base, so the same indices serve again. With
    // 20,000 quads the first call draws 65,536 vertices as 32,768 triangles and the second 14,464
    // as 7,232.
    for (std::size_t first = 0; first < vertices.size(); first += 4 * kBatchQuads) {
        const auto count = std::uint32_t(
            std::min<std::size_t>(vertices.size() - first, 4 * std::size_t(kBatchQuads)));
        device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0, count, count / 2,
                                       indices.data(), gpu::kFmtIndex16, &vertices[first],
                                       sizeof(vertex_t));
    }
}

// The order of bases and members matters. The quads are built from cells first, then the box set
// takes a pointer into them, and cells is moved away only at the end. The source base is destroyed
// after the box set, so it outlives that pointer.
implement_t::raw_grid_box_t::raw_grid_box_t(std::shared_ptr<raw_grid_box_t> self,
                                            implement_t& layout, std::vector<point_t> cells,
                                            std::uint32_t colour)
    : unique_source_t<4>(box_quads(layout, cells)),
      base_box_t(std::move(self), layout, unique_source_t<4>::data(), std::uint32_t(entries.size()),
                 colour),
      cells_(std::move(cells)),
      colour_(colour) {}

// The enclosure.

implement_t::grid_enclosed_t::grid_enclosed_t(implement_t& layout, const rect_t& rect)
    : texture_(std::make_shared<graphic::file_texture_t>(
          CPathTable::Get(path_category::kPicture, "battle\\waku02b"))) {
    for (vertex_t& vertex : vertices_) vertex = {0, 0, 0, 0xFFFFFFFF, 0, 0};
    lo_ = std::make_shared<lo_t>(*this);
    hi_ = std::make_shared<hi_t>(*this);
    if (draw::container_t* draws = layout.draws(); draws != nullptr) {
        draws->add(lo_);
        draws->add(hi_);
    }
    for (const frame_quad_t& quad : kFrameQuads) {
        const float d = quad.margin, h = quad.height;
        // x1 and y1 lie one past the last cell, hence the - 1. Columns 3 to 5 (x0 = 3, x1 = 6)
        // with a margin of 0.7 span 2.3 to 5.7. South is the larger y.
        const gpu::Vector3 sw =
            grid_point_to_world_at({float(rect.x0) - d, float(rect.y1 - 1) + d}, h);
        const gpu::Vector3 ne =
            grid_point_to_world_at({float(rect.x1 - 1) + d, float(rect.y0) - d}, h);
        vertex_t* v = &vertices_[quad.first_vertex];
        v[0] = {sw.x, sw.y, sw.z, quad.colour, 0, 0};
        v[1] = {sw.x, h, ne.z, quad.colour, 0, 1};
        v[2] = {ne.x, ne.y, ne.z, quad.colour, 1, 1};
        v[3] = {ne.x, h, sw.z, quad.colour, 1, 0};
    }
}

implement_t::grid_enclosed_t::drawer_t::drawer_t(grid_enclosed_t& owner, std::int32_t priority)
    : owner_(&owner) {
    set_priority_id(priority);
    set_depth(1.0f);
}

void implement_t::grid_enclosed_t::drawer_t::draw_indexed(const std::uint16_t* indices,
                                                          std::uint32_t triangles) const {
    if (gpu::Device* device = graphic::device(); device != nullptr) {
        device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::kTriangleList, 0, 12, triangles, indices,
                                       gpu::kFmtIndex16, owner_->vertices_.data(),
                                       sizeof(vertex_t));
    }
}

implement_t::grid_enclosed_t::lo_t::lo_t(grid_enclosed_t& owner) : drawer_t(owner, kLoPriority) {}

void implement_t::grid_enclosed_t::lo_t::draw(draw::context_t&) {
    gpu::Device* device = graphic::device();
    if (device == nullptr) return;
    frame_binding_t binding(*owner_->texture_);
    graphic::state_stack_t states;
    states.render(gpu::kRsZEnable, 1);
    states.render(gpu::kRsZWriteEnable, 1);
    states.render(gpu::kRsAlphaRef, kFrameAlphaRef);
    // The alpha test's switch is the caller's; only its function changes.
    device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpGreater);
    device->SetRenderState(gpu::kRsZWriteEnable, 1);
    draw_indexed(kLoIndices, 4);
    // With the alpha test on, the two comparisons split the picture without overlap: alpha 97
    // passes in the first draw, 96 in this one. Faint parts thus leave no depth that would hide
    // things drawn later behind them.
    device->SetRenderState(gpu::kRsAlphaFunc, gpu::kCmpLessEqual);
    device->SetRenderState(gpu::kRsZWriteEnable, 0);
    draw_indexed(kLoIndices, 4);
}

implement_t::grid_enclosed_t::hi_t::hi_t(grid_enclosed_t& owner) : drawer_t(owner, kHiPriority) {}

void implement_t::grid_enclosed_t::hi_t::draw(draw::context_t&) {
    if (graphic::device() == nullptr) return;
    frame_binding_t binding(*owner_->texture_);
    graphic::state_stack_t states;
    states.render(gpu::kRsZEnable, 0);
    states.render(gpu::kRsZWriteEnable, 0);
    draw_indexed(kHiIndices, 2);
}

// The layout's requests.

std::shared_ptr<implement_t::raw_grid_box_t> implement_t::get_raw_grid_box(
    std::vector<point_t>& cells) {
    // Cells are compared as an ordered list, so the same cells in another order make a second set.
    // The caller's vector is moved from only when a new set is made.
    return find_or_make(
        boxes_,
        [&](const raw_grid_box_t& b) { return b.colour() == kBoxColour && b.cells() == cells; },
        [&] { return pre_shared::make<raw_grid_box_t>(*this, std::move(cells), kBoxColour); });
}

std::shared_ptr<implement_t::grid_enclosed_t> implement_t::get_grid_enclosed(const rect_t& rect) {
    std::weak_ptr<grid_enclosed_t>& entry = enclosures_[rect];
    if (std::shared_ptr<grid_enclosed_t> live = entry.lock()) return live;
    auto made = std::make_shared<grid_enclosed_t>(*this, rect);
    // The entry is filled before the sweep, because an entry still empty counts as expired and
    // would be erased with the rest. The map's weak pointers do not keep a frame alive.
    entry = made;
    std::erase_if(enclosures_, [](const auto& item) { return item.second.expired(); });
    return made;
}

}  // namespace vessik::stratum
