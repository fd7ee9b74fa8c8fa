/*
 * Answers whether vertices or an object's meshes can touch the scissor rectangle by reducing them
 * to a bounding rectangle in target pixels. The constructor reads the device once and prepares the
 * matrices; the queries then work from that copy alone. Pre-transformed vertices are compared
 * directly, while other points are projected into a FieldViewArea, which MeetsArea turns into
 * pixels for Meets. Because a bounding rectangle can be larger than the shape within it, a yes may
 * be wrong but costs only a draw.
 */
#include "effect/engine/scissor_reach.h"

#include <algorithm>

#include "graphics/device/d3d_application.h"
#include "graphics/device/d3d_object.h"
#include "graphics/device/model_geometry.h"
#include "graphics/field/field_view_reads.h"

namespace {

// The stride is in bytes, and the position is taken to lie at the start of each vertex.
const float* PositionAt(const void* vertices, std::uint32_t index, std::uint32_t stride) {
    return reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(vertices) +
                                          std::size_t{index} * stride);
}

}  // namespace

ScissorReach::ScissorReach() {
    gpu::Device* device = d3d_app != nullptr ? d3d_app->device : nullptr;
    if (device == nullptr) return;
    std::uint32_t enabled = 0;
    gpu::Matrix world, view, projection;
    // Any failed read ends the chain with active_ false, and both forms of MayShow then answer yes
    // without using the partly filled members.
    active_ = gpu::Succeeded(device->GetRenderState(gpu::kRsScissorTestEnable, &enabled)) &&
              enabled != 0 && gpu::Succeeded(device->GetScissorRect(&scissor_)) &&
              gpu::Succeeded(device->GetViewport(&viewport_)) &&
              gpu::Succeeded(device->GetTransform(gpu::kTsWorld, &world)) &&
              gpu::Succeeded(device->GetTransform(gpu::kTsView, &view)) &&
              gpu::Succeeded(device->GetTransform(gpu::kTsProjection, &projection));
    if (!active_) return;
    // Kept apart from the product with the world because an object's meshes are placed by their
    // frames' matrices instead.
    view_projection_ = gpu::MatrixMultiply(view, projection);
    world_view_projection_ = gpu::MatrixMultiply(world, view_projection_);
}

bool ScissorReach::Meets(float left, float top, float right, float bottom) const {
    // Written so that a NaN edge never counts as outside.
    const bool outside = right + 1 <= static_cast<float>(scissor_.left) ||
                         left - 1 >= static_cast<float>(scissor_.right) ||
                         bottom + 1 <= static_cast<float>(scissor_.top) ||
                         top - 1 >= static_cast<float>(scissor_.bottom);
    return !outside;
}

bool ScissorReach::MayShow(std::uint32_t fvf, const void* vertices, std::uint32_t count,
                           std::uint32_t stride) const {
    if (!active_ || count == 0 || vertices == nullptr) return true;
    const std::uint32_t position = fvf & gpu::kFvfPositionMask;
    if (position == gpu::kFvfXyzRhw) {
        const float* first = PositionAt(vertices, 0, stride);
        float left = first[0], right = first[0], top = first[1], bottom = first[1];
        for (std::uint32_t i = 1; i < count; ++i) {
            const float* p = PositionAt(vertices, i, stride);
            left = std::min(left, p[0]), right = std::max(right, p[0]);
            top = std::min(top, p[1]), bottom = std::max(bottom, p[1]);
        }
        return Meets(left, top, right, bottom);
    }
    if (position != gpu::kFvfXyz) return true;
    FieldViewArea area;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* p = PositionAt(vertices, i, stride);
        // A point that cannot be projected leaves the area without a usable bound, so the whole
        // draw counts as visible.
        if (!AddProjectedPoint({p[0], p[1], p[2]}, world_view_projection_, &area)) return true;
    }
    return MeetsArea(area);
}

bool ScissorReach::MayShow(const D3DObject& object) const {
    return !active_ || AnyFrameMayShow(object.frame_root);
}

// Walks the siblings in a loop and the children by recursion, stopping at the first mesh that may
// show. A null frame, or a tree without meshes, gives false, as there is nothing to draw.
bool ScissorReach::AnyFrameMayShow(const ObjectFrame* frame) const {
    for (; frame != nullptr; frame = static_cast<const ObjectFrame*>(frame->sibling)) {
        for (auto* c = static_cast<const D3DMesh*>(frame->mesh_container); c != nullptr;
             c = static_cast<const D3DMesh*>(c->next)) {
            if (c->mesh() == nullptr) continue;
            if (c->skin_info) return true;
            gpu::Vector3 low, high;
            if (gpu::Failed(ComputeMeshBounds(c->mesh(), &low, &high, nullptr))) return true;
            // Relies on the frame's combined matrix being up to date when the question is asked.
            const gpu::Matrix placed = gpu::MatrixMultiply(frame->combined, view_projection_);
            FieldViewArea area;
            for (int corner = 0; corner < 8; ++corner) {
                // The bits of corner choose low or high for x, y and z: corner 5 takes high x, low
                // y and high z. With all eight in front of the eye, their projections enclose that
                // of the whole box.
                const gpu::Vector3 point{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                         corner & 4 ? high.z : low.z};
                if (!AddProjectedPoint(point, placed, &area)) return true;
            }
            if (MeetsArea(area)) return true;
        }
        if (AnyFrameMayShow(static_cast<const ObjectFrame*>(frame->first_child))) return true;
    }
    return false;
}

// A share of 0.25 on a viewport at x 0 and 800 wide becomes pixel 200.
bool ScissorReach::MeetsArea(const FieldViewArea& area) const {
    const auto x = [&](float share) {
        return static_cast<float>(viewport_.x) + share * static_cast<float>(viewport_.width);
    };
    const auto y = [&](float share) {
        return static_cast<float>(viewport_.y) + share * static_cast<float>(viewport_.height);
    };
    return Meets(x(area.left), y(area.top), x(area.right), y(area.bottom));
}
