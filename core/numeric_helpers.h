// Small pure helpers the whole program shares: the next float up, the edge of
// a key press between two key blocks, the comparison of cell rectangles, and
// a point at a yaw, pitch and distance from the origin.
#pragma once

#include <array>
#include <cstdint>

#include "platform/gpu/math.h"

namespace vessik::core {

// The next representable float above `x`: one bit pattern up for x > 0, one
// down (towards zero) for x < 0 and -infinity, the smallest positive
// subnormal for either zero. NaN and +infinity come back unchanged.
float float_step_away(float x);

// Whether `key` went down this frame: bit 7 set in `keys` (this frame's
// block) and clear in `previous`. Keys of 256 and above are never triggered.
bool key_triggered(const std::array<std::uint8_t, 256>& keys,
                   const std::array<std::uint8_t, 256>& previous, unsigned key);

// Whether two cell rectangles (any type with x0, y0, x1, y1) differ in any of
// their four values.
template <class Rect>
bool rect_differs(const Rect& a, const Rect& b) {
    return a.x0 != b.x0 || a.y0 != b.y0 || a.x1 != b.x1 || a.y1 != b.y1;
}

// The origin carried by translation(0, 0, distance), then the rotation about
// X by `pitch`, then the rotation about Y by `yaw` (row vectors; a factor
// whose value is 0 is skipped): (d·cos p·sin y, -d·sin p, d·cos p·cos y).
gpu::Vector3 vec3_transform_by(float yaw, float pitch, float distance);

}  // namespace vessik::core
