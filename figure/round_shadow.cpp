/*
 * Lays a flat textured square under a figure and gathers such squares into one shared batch.
 * set_shadow builds a shadow from the figure's data or removes it. After that prepare does the
 * work: set_alpha turns the opacity into a colour and a number of layers, update places the square
 * from its anchors and rebuilds the vertices only when place or scale changed, and hand_in appends
 * them to the batch. The batch's `calls` count is the frame mark that keeps a square from going in
 * twice.
 */
#include "figure/round_shadow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "figure/figure.h"
#include "figure/holder.h"
#include "figure/shared_texture.h"
#include "vlib/path_table.h"

namespace vessik::puppet {

namespace {

using vertex_t = core::ROUND_SHADOW::vertex_t;

// The square at scale 1 before placement: x and z from -0.5 to 0.5 with the
// texture across it.
constexpr std::array<vertex_t, 4> kSquare{{
    {-0.5f, 0.0f, -0.5f, 0u, 0.0f, 0.0f},
    {0.5f, 0.0f, -0.5f, 0u, 1.0f, 0.0f},
    {-0.5f, 0.0f, 0.5f, 0u, 0.0f, 1.0f},
    {0.5f, 0.0f, 0.5f, 0u, 1.0f, 1.0f},
}};
// Two triangles over the shared edge 1-2, wound the same way round.
constexpr std::array<std::uint16_t, 6> kSquareIndices{0, 2, 1, 3, 1, 2};
// The square floats this far above the field so that it never fights the
// ground's depth.
constexpr float kLift = 0.2f;
constexpr float kLowestPlacement = 1.0f;
constexpr float kMostAlphaScale = 1.5f;
constexpr std::uint32_t kSquareAlphaFloor = 8;  // fainter squares are not drawn
// 16-bit indices reach 65,535 vertices.
constexpr std::size_t kBatchVertexLimit =
    std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1;

std::weak_ptr<shadow_batch_t>& batch_slot() {
    static std::weak_ptr<shadow_batch_t> slot;
    return slot;
}

bool differs(const gpu::Vector3& a, const gpu::Vector3& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

}  // namespace

std::shared_ptr<shadow_batch_t> shared_shadow_batch(core::scene_3d_t& host) {
    std::shared_ptr<shadow_batch_t> batch = batch_slot().lock();
    if (!batch) {
        batch = std::make_shared<shadow_batch_t>();
        batch->texture =
            load_shared_texture(CPathTable::Get(path_category::kPicture, "battle\\shadow"));
        batch_slot() = batch;
    }
    auto& list = host.shadows();
    // A living batch may still be new to this host, so the list is searched on each call and not
    // just after building.
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const auto& weak) { return weak.lock() == batch; });
    if (!listed) list.push_back(batch);
    return batch;
}

gpu::Vector3 shadow_placement(std::span<const gpu::Vector3> anchors, const gpu::Vector3& given) {
    gpu::Vector3 p = given;
    if (anchors.size() == 1) {
        p = anchors[0];
    } else if (anchors.size() == 2) {
        p = {(anchors[0].x + anchors[1].x) * 0.5f, anchors[0].y,
             (anchors[0].z + anchors[1].z) * 0.5f};
    } else if (anchors.size() >= 3) {
        gpu::Vector3 centre;
        float radius = 0;
        if (gpu::ComputeBoundingSphere(anchors.data(), anchors.size(), sizeof(gpu::Vector3),
                                       &centre, &radius))
            p = centre;
    }
    // Whichever anchors were used, the height comes from `given`: a y of 0.2 becomes 1, one of 5
    // stays.
    p.y = std::max(given.y, kLowestPlacement);
    return p;
}

shadow_t::shadow_t(std::shared_ptr<shadow_batch_t> batch,
                   std::vector<std::unique_ptr<locater_t>> anchors, float size, float darkness,
                   const gpu::Vector3& offset)
    : batch_(std::move(batch)),
      anchors_(std::move(anchors)),
      darkness_(darkness),
      offset_(offset),
      has_offset_(differs(offset, gpu::Vector3{})),
      size_(size),
      // Any value but the batch's current frame: the square goes in this frame.
      last_frame_(batch_ ? batch_->calls - 1 : 0),
      vertices_(kSquare) {
    // update and clone dereference the anchors unchecked, so no null may stay.
    std::erase(anchors_, nullptr);
    if (anchors_.size() >= 3) anchor_positions_.reserve(anchors_.size());
}

shadow_t::~shadow_t() = default;

std::unique_ptr<shadow_i> shadow_t::clone() const {
    std::vector<std::unique_ptr<locater_t>> anchors;
    anchors.reserve(anchors_.size());
    for (const auto& anchor : anchors_)
        if (auto copy = anchor->clone()) anchors.push_back(std::move(copy));
    // Colour, layers and vertices are not copied: the copy shares the batch, starts at alpha 0 and
    // gets the rest from its own prepare.
    auto copy = std::make_unique<shadow_t>(batch_, std::move(anchors), size_, darkness_, offset_);
    copy->position = position;
    copy->scale = scale;
    return copy;
}

// Alpha 255 with an alpha_scale_ of 1.5 gives 382, hence (382 + 254) / 255 = 2 layers of 191 each.
// At least one layer is kept, so an alpha of 0 does not divide by zero.
void shadow_t::set_alpha(std::int32_t alpha) {
    alpha_ = alpha;
    const auto a = std::max<std::int32_t>(
        0, static_cast<std::int32_t>(static_cast<float>(alpha) * alpha_scale_));
    // The fewest layers that each stay within one byte of alpha.
    layers_ = std::max(1, (a + 254) / 255);
    const std::uint32_t colour = (static_cast<std::uint32_t>(a / layers_) << 24) | 0xFFFFFFu;
    if (colour == colour_) return;
    colour_ = colour;
    for (vertex_t& v : vertices_) v.colour = colour_;
}

void shadow_t::update(const gpu::Vector3& given, float new_scale) {
    anchor_positions_.clear();
    for (const auto& anchor : anchors_) anchor_positions_.push_back(anchor->position());
    gpu::Vector3 p = shadow_placement(anchor_positions_, given);
    if (has_offset_) {
        p.x += offset_.x;
        p.z += offset_.z;
    }
    if (differs(p, last_pos_) || new_scale != last_scale_) {
        // prepare has set the alpha with the old factor, so a new scale has to work the colour out
        // again. With size 27, scale 1 and darkness 60 the cube root 3 is capped at 1.5 and the
        // factor becomes 0.9.
        if (new_scale != last_scale_) {
            last_scale_ = new_scale;
            alpha_scale_ =
                std::min(kMostAlphaScale, std::cbrt(new_scale * size_)) * darkness_ / 100.0f;
            set_alpha(alpha_);
        }
        last_pos_ = p;
        const float s = new_scale * size_;
        // A y scale of 0 flattens the square and kLift is its height; p.y has no part in it.
        world_ = gpu::MatrixMultiply(gpu::MatrixScaling(s, 0.0f, s),
                                     gpu::MatrixTranslation(p.x, kLift, p.z));
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            const gpu::Vector3 at =
                gpu::Vec3TransformCoord({kSquare[i].x, kSquare[i].y, kSquare[i].z}, world_);
            vertices_[i].x = at.x;
            vertices_[i].y = has_offset_ ? at.y + offset_.y : at.y;
            vertices_[i].z = at.z;
        }
    }
    hand_in();
}

void shadow_t::prepare(std::int32_t alpha) {
    set_alpha(alpha);
    if (alpha > 0) update(position, scale);
}

void shadow_t::hand_in() {
    if (!batch_ || (colour_ >> 24) <= kSquareAlphaFloor || batch_->calls == last_frame_) return;
    shadow_batch_t& batch = *batch_;
    // A square whose vertices 16-bit indices cannot reach waits for the next
    // frame's batch.
    if (batch.vertices.size() + vertices_.size() > kBatchVertexLimit) return;
    last_frame_ = batch.calls;
    // The vertices go in after the loop, so `first` is the same for each layer: two layers add 12
    // indices but only 4 vertices. With 8 vertices already there, the indices are 8, 10, 9, 11, 9,
    // 10.
    for (std::int32_t layer = 0; layer < layers_; ++layer) {
        const auto first = static_cast<std::uint16_t>(batch.vertices.size());
        for (std::uint16_t index : kSquareIndices)
            batch.indices.push_back(static_cast<std::uint16_t>(first + index));
    }
    batch.vertices.insert(batch.vertices.end(), vertices_.begin(), vertices_.end());
}

void set_shadow(implement_t& figure, float size, float darkness, const gpu::Vector3& offset) {
    // Written as a negation so that a NaN size removes the shadow too.
    if (!(size > 0) || figure.scene == nullptr) {
        figure.shadow.reset();
        return;
    }
    std::vector<std::unique_ptr<locater_t>> anchors;
    if (figure.record != nullptr) {
        const auto& names = figure.record->locater_names;
        for (const std::int32_t index : figure.record->shadow_anchors) {
            if (index < 0 || static_cast<std::size_t>(index) >= names.size()) continue;
            if (auto anchor = figure.make_locater(names[static_cast<std::size_t>(index)]))
                anchors.push_back(std::move(anchor));
        }
    }
    // The new shadow takes hold of the batch before the old one is released, so the batch and its
    // texture survive even when the old shadow was the last user.
    figure.shadow = std::make_unique<shadow_t>(shared_shadow_batch(*figure.scene),
                                               std::move(anchors), size, darkness, offset);
}

}  // namespace vessik::puppet
