// What a use leaves behind once its targets are done: the radar touch of
// the player's line of fire, the items the use identified, the floor
// state's notes of where a warping user went, the forced reach of the
// skills that mark every target reached, and the end of the use's warp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
struct use_context_t;
}  // namespace vessik::battle

namespace vessik::battle::logic {

class warping_t;

// The cells from `from` to `to` (both top-left cells), `from` left out:
// each step moves one cell along each axis that still differs, so the
// walk goes diagonally first, then straight.
std::vector<stratum::point_t> line_cells(stratum::point_t from, stratum::point_t to);

// For the active player's use that acted with a skill of bit 4 of byte 86:
// the floor objects on the line from the user to the focus are touched on
// the radar.
void touch_line_of_fire(act::action_t& act, const unit::unit_t& user, const info::skillinf_t& skill,
                        bool is_active_player, bool acted);

// The active player's use of an item that reached something (an area use
// of a skill not of kind 1, or an opened target record) adds the item's id
// to `identified` when the item becomes newly known. Then the floor items
// whose ids are in the set become identified, each shown in the act order.
void identify_used_items(system_t& system, act::action_t& act, const use_context_t& use,
                         const info::skillinf_t& skill, identified_items_t& identified,
                         bool is_active_player, bool area_use);

// A warp skill (bit 5 of byte 84 and bit 3 of byte 81) notes where the user
// went: the active player's cell index and facing in the floor state's
// party slot, whose flag is set and whose counter rises; a companion's in
// the floor state's map of destinations. A skill with bit 1 of byte 76
// marks every target record not hit as reached by force.
void note_use_end(act::action_t& act, const unit::unit_t& user, const info::skillinf_t& skill,
                  bool is_active_player);

// Finishes the use's warp; a computer user then notes the floor state's
// counter of the warped unit's side (the party slot's for a party unit, the
// destination map's for a companion), so it takes that warp as seen.
void end_use_warp(warping_t& warp, unit::unit_t& user);

}  // namespace vessik::battle::logic
