// Ground picking.
#include "battle/driver/ground_pick.h"

#include <cmath>
#include <numbers>

#include "platform/gpu/d3dx_geometry.h"

namespace vessik::battle {
namespace {

// The floor plane: through the origin, normal up.
const gpu::Plane kFloorPlane{0.0f, 1.0f, 0.0f, 0.0f};

// A zero vector or a NaN part has no direction, so the answer is NaN. The added quarter turn puts
// angle 0 at negative dy: (0, -1) gives 0 and (1, 0) gives pi/2. The range runs from -pi/2 to
// 3pi/2, so (-1, -1) gives -pi/4, not 7pi/4.
float angle_of(float dx, float dy) {
    if (std::isnan(dx) || std::isnan(dy) || (dx == 0.0f && dy == 0.0f)) return focus_t::kNaN;
    return std::atan2(dy, dx) + std::numbers::pi_v<float> / 2.0f;
}

}  // namespace

void screen_to_ground(focus_t& focus, float x, float y, bool captured, const pick_view_t& view,
                      const stratum::rect_t* player) {
    focus.captured = captured;
    // The bounds are half open: x equal to back_width is already outside. A captured pointer
    // counts as inside wherever it is.
    focus.inside = captured || (x >= 0.0f && y >= 0.0f && x < static_cast<float>(view.back_width) &&
                                y < static_cast<float>(view.back_height));
    focus.screen = {x, y};

    // `combined` already holds view x projection, so the other two matrices stay identity. Depths
    // 0 and 1 give two points on the line under the pixel.
    const gpu::Matrix identity = gpu::MatrixIdentity();
    const gpu::Vector3 near =
        gpu::Vec3Unproject({x, y, 0.0f}, view.viewport, identity, identity, view.combined);
    const gpu::Vector3 far =
        gpu::Vec3Unproject({x, y, 1.0f}, view.viewport, identity, identity, view.combined);
    if (!gpu::PlaneIntersectLine(&focus.ground, kFloorPlane, near, far)) focus.ground = far;

    focus.grid = {stratum::world_axis_to_grid(focus.ground.x, view.grid_width, false),
                  stratum::world_axis_to_grid(focus.ground.z, view.grid_height, true)};
    focus.cell = stratum::float_to_grid(focus.grid);

    // Without a player only the fields relative to one are reset, so no earlier player's values
    // linger; the pointer's own position, ground point and cell stay updated.
    if (player == nullptr) {
        focus.centre = {focus_t::kNaN, focus_t::kNaN};
        focus.offset = {0.0f, 0.0f};
        focus.offset_cell = {0, 0};
        focus.angle = focus_t::kNaN;
        focus.direction = -1;
        return;
    }
    focus.centre = stratum::grid_rect_center(*player);
    focus.offset = {focus.grid.x - focus.centre.x, focus.grid.y - focus.centre.y};
    focus.offset_cell = stratum::float_to_grid(focus.offset);
    // On the player's own cell the cell difference would be (0, 0) and give no angle, so the
    // fractional offset from the centre decides. Elsewhere whole cells count: from (4, 4) to (5,
    // 3) is (1, -1), which gives pi/4.
    if (focus.cell == stratum::point_t{player->x0, player->y0}) {
        focus.angle = angle_of(focus.offset.x, focus.offset.y);
    } else {
        const bool none = focus.cell.x == stratum::grid_none || focus.cell.y == stratum::grid_none;
        focus.angle = none ? focus_t::kNaN
                           : angle_of(static_cast<float>(focus.cell.x - player->x0),
                                      static_cast<float>(focus.cell.y - player->y0));
    }
    focus.direction = stratum::dir_from_angle(focus.angle);
}

}  // namespace vessik::battle
