// A direction with press and repeat events, from direction keys or from a
// stick vector. Angles are radians clockwise from up.
#pragma once

#include <cstdint>
#include <limits>

#include "core/key_assignment.h"

namespace vessik {

// The clock time of an update and the repeat timing of the input object.
struct repeat_timing_t {
    double now = 0.0;
    double delay = 0.5;
    double interval = 0.04;
};

struct direction_state_t {
    std::int32_t active = -1;  // 1 keys, 2 stick, -1 nothing held
    std::int32_t dir8 = -1;    // 0 up, 1 up-right ... 7 up-left; -1 none
    std::int32_t dir4 = -1;    // 0 up, 2 right, 4 down, 6 left; -1 none
    std::int32_t repeat = 0;   // 2 pressed now, 1 repeat now, -1 held, 0 not held
    float angle = std::numeric_limits<float>::quiet_NaN();
    float magnitude = 0.0f;  // 1 for keys, the stick's length, 0 when nothing is held
    double next_repeat = std::numeric_limits<double>::infinity();  // clock time

    void clear() { *this = direction_state_t{}; }
    void update_from_keys(const direction_keys_t& current, const direction_keys_t& previous,
                          const repeat_timing_t& timing);
    // Stick vectors with +x right and +z up; a length of 0.4 or less is at rest.
    void update_from_stick(float x, float z, float previous_x, float previous_z,
                           const repeat_timing_t& timing);
};

}  // namespace vessik
