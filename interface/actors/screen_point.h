// Where a world point shows on the screen, with the camera of the current
// frame (the 3-D layer's shared view record); a depth outside (0, 1) is off
// the screen or behind the camera.
#pragma once

#include "platform/gpu/math.h"

namespace vessik::Interface {

gpu::Vector3 screen_point(const gpu::Vector3& world);
inline bool depth_on_screen(float depth) {
    return depth > 0.0f && depth < 1.0f;
}

}  // namespace vessik::Interface
