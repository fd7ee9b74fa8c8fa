// The pointer record of a scene core: the pointer position brought up to date
// from the input layer at the start of every step.
#pragma once

#include "core/input_device.h"

namespace vessik::input_info {

class cursor_t {
public:
    // Starts at the input layer's current pointer position.
    cursor_t();
    // Brings the record up to date from the input layer.
    void update();
    core::pointer_position_t position() const { return position_; }

private:
    core::pointer_position_t position_;
};

}  // namespace vessik::input_info
