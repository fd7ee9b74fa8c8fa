// Ground picking: the pointer's screen position turned into a point on the
// floor plane (y = 0) and a grid cell, related to the active player. The
// driver keeps the result in its focus record every step; the click latch,
// the movement and facing handlers read it.
#pragma once

#include <cstdint>
#include <limits>

#include "dungeon/grid.h"
#include "platform/gpu/math.h"
#include "platform/gpu/types.h"

namespace vessik::battle {

struct focus_t {
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    stratum::float_point_t screen{kNaN, kNaN};
    gpu::Vector3 ground{kNaN, kNaN, kNaN};
    stratum::float_point_t grid{kNaN, kNaN};
    stratum::point_t cell = stratum::kNonePoint;
    stratum::float_point_t centre{kNaN, kNaN};
    stratum::float_point_t offset{0.0f, 0.0f};
    stratum::point_t offset_cell{0, 0};
    float angle = kNaN;
    std::int32_t direction = -1;
    bool captured = false;
    bool inside = false;
    // The screen position the facing handler last saw: the pointer steers
    // the facing only when it moved since.
    stratum::float_point_t facing_screen{kNaN, kNaN};
};

// What the pick reads of the frame and the floor: the viewport and the
// view x projection the pointer was read against, the back buffer's size and
// the floor grid's size.
struct pick_view_t {
    gpu::Viewport viewport;
    gpu::Matrix combined;
    std::int32_t back_width = 0;
    std::int32_t back_height = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_height = 0;
};

// Updates `focus` from the pointer at (x, y) in client pixels (captured:
// the pointer record's capture flag) and the player's rectangle (null
// without an active player). A ray parallel to the floor takes its far
// point.
void screen_to_ground(focus_t& focus, float x, float y, bool captured, const pick_view_t& view,
                      const stratum::rect_t* player);

}  // namespace vessik::battle
