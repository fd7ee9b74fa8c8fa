// The recorded commands that move the battle camera: stop following, look
// at a point or a unit's actor, change the lens, the field of view and the
// view angles, follow an actor. A value that is not a number leaves its
// parameter alone, or gives back the field's own value once after a command
// had set it. The recorded seconds are the smoothing values (none: the
// field's defaults; 0 jumps).
#pragma once

#include <cstdint>

#include "interface/commands/camera_targets.h"
#include "interface/commands/interface.h"

namespace vessik::Interface {

class implement_t;

// The node of a camera kind; null for any other kind. The command's
// arguments were checked against its kind's row.
driver::node_ptr make_scene_kind_node(interface_t& ui, command_t& command);

// The look target becomes the unit's actor; kept as it was without one.
void look_unit(implement_t& implement, std::uint32_t unit);
// Looks at the point when all three coordinates are numbers.
void look(implement_t& implement, float x, float y, float z, float smoothing);
// The camera's parameter rule for one value and its smoothing.
void set_camera_parameter(implement_t& implement, camera_parameter_t parameter, float value,
                          float smoothing);

}  // namespace vessik::Interface
