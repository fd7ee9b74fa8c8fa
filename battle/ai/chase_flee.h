// The movers of computer units besides the greedy approach: the chase
// toward a target rectangle (ranked neighbouring positions, then the
// floor's routes between rooms and along corridors, then the approach),
// the flight from a set of points, and the walk off the unit's own trail.
// Every one ends in step_unit and draws from the unit's AI controller
// engine; chase, flee_from and wander_off_trail are declared with the
// other entry points of the computer units' turns (npc_entries.h). Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/logic/npc_entries.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// One ranked position of the chase.
struct chase_candidate_t {
    // Units that could hit the mover there with their basic attack.
    std::int32_t exposure = 0;
    std::int32_t manhattan = 0;
    // rect_distance to the target; the Manhattan distance in a corridor.
    std::int32_t chebyshev = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t dir = -1;  // -1: staying
};

// One step away from `points`: each direction is scored by its largest
// distance (Chebyshev in a room, Manhattan in a corridor) from the area's
// centre moved by the direction to any point; the directions are tried
// from the highest score down (random among equals, NaN scores last).
// False for an empty list or when no step was taken. Clears the waypoint.
bool flee_points(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                 const std::vector<stratum::float_point_t>& points);

}  // namespace vessik::battle::logic
