// The pieces of a valet's turn (valet_turn, declared with the other entry
// points of the computer units in npc_entries.h): the line of party members
// standing on the valet's cell, the cell tests of its steps, the
// keep-distance candidates, the basic-attack test of a boss floor, and the
// warp helpers of its follow-up skills. Main thread only.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/actions/warping.h"
#include "battle/ai/target_relations.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// One candidate of the keep-distance step: the direction (-1 stay), the
// squared distance from the area's top-left after the step to the nearest
// living enemy-side unit's centre (FLT_MAX while none), and that top-left.
struct distance_choice_t {
    std::int32_t dir = -1;
    float distance = FLT_MAX;
    float x = 0.0f;
    float y = 0.0f;
};

// Every live member before `unit` in party order (the companion registry's
// order) whose top-left cell equals the unit's, in registry order; the
// visit stops at the unit.
void collect_stacked_ahead(system_t& system, const unit::unit_t& unit,
                           std::vector<std::shared_ptr<unit::unit_t>>& list);

// |a.x - b.x| <= 1 and |a.y - b.y| <= 1.
bool cells_within_one(stratum::point_t a, stratum::point_t b);
// The cell lies inside r grown by one cell on every side.
bool cell_near_rect(const stratum::rect_t& r, stratum::point_t c);

// On a boss floor (floor type 3), whether the unit's basic attack finds a
// target from where it stands within `reach`.
bool floor_kind3_target(const unit::unit_t& unit, const reach_t& reach);

// The warp of a valet's follow-up toward the floor state's stored position,
// linked to `leader`, with the origin at the user's top-left cell and
// facing; a grid index beyond the floor gives the no-cell coordinates. (The
// follow-up toward the unit ahead uses warpable_t's two-unit constructor.)
warpable_t warp_to_stored_position(const std::shared_ptr<unit::unit_t>& leader,
                                   const std::shared_ptr<unit::unit_t>& user);

}  // namespace vessik::battle::logic
