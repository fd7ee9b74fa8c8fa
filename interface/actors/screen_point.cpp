// Projecting world points with the frame's camera.
#include "interface/actors/screen_point.h"

#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::Interface {

gpu::Vector3 screen_point(const gpu::Vector3& world) {
    const render::view_record_t& view = render::shared_view_record();
    const gpu::Matrix identity = gpu::MatrixIdentity();
    return gpu::Vec3Project(world, view.viewport, view.view_projection, identity, identity);
}

}  // namespace vessik::Interface
