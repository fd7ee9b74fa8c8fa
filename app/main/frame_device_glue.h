// The frame function's device over the graphics layer's application object:
// the meeting point of the screen services and the Direct3D stand-in.
#pragma once

#include "app/frame_hooks.h"

namespace app {

// The device of d3d_app (answers failures while no device exists).
frame_device_i& d3d_frame_device();

}  // namespace app
