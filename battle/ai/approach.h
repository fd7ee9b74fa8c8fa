// The greedy approach of computer-controlled units: each step ranks the
// unit's neighbouring positions (four in a corridor, eight in a room) by
// their distance to a goal, at random among equals, and takes the best one
// it can step to; staying ranks first among equals. Two exit movers pick
// an exit of a room as the unit's waypoint: one heading for the exit used
// longest ago, one escaping through the nearest exit that lies nearer to
// the unit than to another unit. Every draw comes from the unit's AI
// controller engine. Main thread only.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// One ranked position of the approach.
struct approach_candidate_t {
    float euclid = 0.0f;  // between the goal's and the moved area's centres
    std::int32_t manhattan = 0;
    std::int32_t chebyshev = 0;  // the Manhattan distance again in a corridor
    std::int32_t stop = 0;       // 1: the moved area holds a stop cell being avoided
    std::int32_t dir = -1;       // -1: staying
};

// The room of the unit's top-left cell (0-based); -1 in a corridor, outside
// the grid or without a floor.
std::int32_t unit_room(const unit::unit_t& unit);

// One step toward `target`: 1 when the unit moved or staying ranked first
// (only offered when `no_stay` is 0), 0 when no step could be taken.
// `avoid_stops` 1 ranks positions on the floor's stop cells after every
// other one. Clears the waypoint. `mode` is the turn mode handed to the
// step (can_step mode 3 for turn mode 2, else 0).
std::int32_t approach(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                      std::int32_t no_stay, std::int32_t avoid_stops,
                      const stratum::rect_t& target);
// approach toward the single cell `cell`; whether it answered non-zero.
bool approach_cell(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t no_stay, std::int32_t avoid_stops, stratum::point_t cell);

// One step toward an exit of `room`: the waypoint while it is an exit of
// the room, else a new one (a random exit when no exit was visited; else
// the one not in the visited exits, at random among them, or the one
// visited longest ago), which stays the waypoint. False for a room
// without exits or when no step was taken.
bool head_for_exit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode, std::int32_t room);
// One step toward the exit of `room` nearest to the unit among those
// strictly nearer to it than to `other` (centres of the areas); that exit
// becomes the waypoint. False, touching nothing, when there is none.
bool escape_by_exit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode, std::int32_t room,
                    const unit::unit_t& other);

}  // namespace vessik::battle::logic
