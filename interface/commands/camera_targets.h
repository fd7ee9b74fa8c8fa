// What the interface's camera commands keep between commands: the actor the
// camera was last told to look at, and which of the camera's parameters a
// command has set over the field's own values.
#pragma once

#include <array>
#include <memory>

namespace vessik::Interface {

class actor_t;

enum class camera_parameter_t { yaw, pitch, distance, field_of_view, aspect };

struct camera_targets_t {
    std::weak_ptr<actor_t> look_target;
    // By camera_parameter_t: set while a command's value stands in for the
    // field environment's.
    std::array<bool, 5> overrides{};
};

}  // namespace vessik::Interface
