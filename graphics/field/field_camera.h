// What a scripted look at a field reads of the 3D layer's camera: the yaw,
// pitch and distance the camera is heading for, the angles of the field's
// environment that a look returns to, and the times and distances a look
// falls back on when the script gives none.
#pragma once

#include "graphics/sprites/scene_3d_layer.h"

namespace vessik::core {

struct camera_angles_t {
    float yaw = 0.0f;  // radians
    float pitch = 0.0f;
    float distance = 0.0f;
};

// The target of the camera record (the end of an eased move while one runs).
camera_angles_t camera_target_angles(scene_3d_t& layer);
// The camera angles of the field's environment as it was loaded.
camera_angles_t field_camera_angles(scene_3d_t& layer);

// Seconds a camera move takes when its caller gives no time.
inline constexpr float kDefaultCameraMoveTime = 0.5f;
// The focus distance of a focus effect without a distance of its own: the
// field environment's default camera distance.
inline constexpr float kDefaultFocusDistance = 80.0f;

}  // namespace vessik::core
