// The scope: darkens the game area but for an elliptical hole around the
// view's centre, fading in (1/3 s) while any holder lives and out once the
// last one is gone, when it leaves the scene. The hole picture "battle\hole"
// covers the centre cell of a 4 x 4 grid whose outer cells stretch its edge
// texels over the rest of the game area.
//
// A scope made for a unit keeps its hole over that unit's actor: while the
// camera does not follow, or once the hole has moved, the hole is shifted by
// the actor's screen position less the camera's look-at point; a scope for
// no unit shifts by the camera's look target the same way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/node.h"
#include "core/suicider.h"
#include "graphics/device/file_texture.h"

namespace vessik::core {
class core_t;
}

namespace vessik::Interface {

class cockpit_t;

struct scope_vertex_t {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};

// The hole's radii in screen pixels and its centre as a share of the frame.
struct scope_shape_t {
    float half_width = 0.0f;
    float half_height = 0.0f;
    float ratio_x = 0.5f;
    float ratio_y = 0.0f;
};
// The shape of a size class at `frame_scale`; below 0 counts as 0, above 4
// as 4.
scope_shape_t scope_shape(std::int32_t size_class, double frame_scale);

// The 16 vertices of the grid, 4 a row, for the frame `left`..`bottom`
// with the hole's centre moved by (offset_x, offset_y).
std::array<scope_vertex_t, 16> scope_mesh(const scope_shape_t& shape, std::int32_t left,
                                          std::int32_t top, std::int32_t right, std::int32_t bottom,
                                          float offset_x, float offset_y);

class scope_t : public suicider::node_t, public draw::node_t, public advancer::node_t {
public:
    // Joins the core's draw list, advancer list and suicide list, which owns
    // it; starts at full strength when `instant`, else invisible. The hole
    // keeps over the camera's look target until it is pointed at a unit;
    // both are found through the cockpit's implement, and a dead cockpit
    // leaves the hole centred.
    scope_t(const std::shared_ptr<scope_t>& self, core::core_t& core,
            std::weak_ptr<cockpit_t> cockpit, std::int32_t size_class, bool instant);
    ~scope_t() override;

    void add_holder(std::weak_ptr<const void> holder) { holders_.push_back(std::move(holder)); }
    // Lets every holder go: the scope fades out and leaves.
    void release_holders() { holders_.clear(); }

    void draw(draw::context_t& context) override;
    void advance(const advance_info_t& info) override;

    std::int32_t size_class() const { return size_class_; }
    // The unit whose actor the hole keeps over; 0 for the look target.
    void point_at(std::uint32_t unit) { unit_ = unit; }
    std::uint32_t unit() const { return unit_; }
    double visibility() const { return visibility_; }
    const scope_shape_t& shape() const { return shape_; }
    const std::array<scope_vertex_t, 16>& mesh() const { return mesh_; }
    // The moved copy of the mesh; null while the hole is centred.
    const std::array<scope_vertex_t, 16>* shifted_mesh() const { return shifted_.get(); }

    // Picks the mesh of this frame (centred, or shifted by the view offset)
    // and gives it; the draw fills its colours.
    std::array<scope_vertex_t, 16>& place_hole();

private:
    std::weak_ptr<cockpit_t> cockpit_;
    std::uint32_t unit_ = 0;
    std::int32_t size_class_;
    double visibility_;
    scope_shape_t shape_;
    std::array<scope_vertex_t, 16> mesh_;
    std::unique_ptr<std::array<scope_vertex_t, 16>> shifted_;
    graphic::file_texture_t hole_;
    std::vector<std::weak_ptr<const void>> holders_;
};

// The scope of a unit: the cockpit's scope of the size class of the unit's
// actor (its size in cells), held by `holder` and pointed at that actor; a
// live scope of another unit lets its holders go first, so that only the
// new holder keeps it. Nothing for a unit without an actor.
void show_unit_scope(cockpit_t& cockpit, std::uint32_t unit, std::weak_ptr<const void> holder,
                     bool instant);

}  // namespace vessik::Interface
