// The camera values a scripted look reads.
#include "graphics/field/field_camera.h"

namespace vessik::core {

// Reads camera angles out of the layer's scene record. While an ease exists its angles win over
// the camera record, and with neither the result is zeros; the field's loaded pose is read
// separately.
camera_angles_t camera_target_angles(scene_3d_t& layer) {
    const scene_record_t& scene = layer.scene();
    if (scene.camera_ease) {
        const auto& angles = scene.camera_ease->angles;
        return {angles[0], angles[1], angles[2]};
    }
    if (!scene.camera) return {};
    return {scene.camera->axis, scene.camera->angle, scene.camera->distance};
}

camera_angles_t field_camera_angles(scene_3d_t& layer) {
    const FieldCameraPose& camera = layer.scene().loaded.camera;
    return {camera[3], camera[4], camera[5]};
}

}  // namespace vessik::core
