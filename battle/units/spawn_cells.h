// Cells for what the battle puts on the floor: a shuffled list of candidate
// cells that keeps clear of room exits, of a given rectangle, optionally of
// the active player's room and surroundings, and the walk of that list for
// the first cell where an object fits, optionally preferring the room with
// the fewest objects of its kind. Also which unit is the active player.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;
namespace unit {
class player_unit_t;
}

// The candidates standing on units first, the free ones after, each group
// shuffled; callers take them from the end. Empty when fewer than 10 remain
// after the exclusions, or when no margin from `margin` down to 0 leaves 10
// around the active player. Advances `rlocate` by one step; the shuffles
// draw from a copy taken before.
std::vector<stratum::grid_no> pick_spawn_cell(system_t& system, std::int32_t margin,
                                              bool avoid_player_room, bool passages_only,
                                              bool rooms_only,
                                              const std::optional<stratum::rect_t>& keep_out);

// Fixes a facing of 8 or more (read unsigned) from `rlocate`; a given
// position answers true at once. Otherwise the first candidate from the end
// where the record fits becomes the position, preferring, with chance
// `balance` on `reloc` and at least 3 rooms, the rooms holding the fewest
// objects of its kind. False leaves the position none.
bool place_at_candidates(system_t& system, const info::unitinf_t& record,
                         stratum::point_t& position, std::int32_t& facing,
                         const std::vector<stratum::grid_no>& candidates, double balance);

// A new object in a room: its facing (south-east or south-west by bit 0 of
// the next `rlocate` state when the record asks for a diagonal one), then
// the candidates with rooms only and place_at_candidates.
bool place_object(system_t& system, const info::unitinf_t& record, stratum::point_t& position,
                  std::int32_t& facing, std::int32_t margin, bool avoid_player_room,
                  double balance);

// The first unit in id order with the party bit, when it is the player's
// unit; cached while it lives.
std::shared_ptr<unit::player_unit_t> active_player(system_t& system);
// Its object id, 0 without one.
std::uint32_t active_player_id(system_t& system);

}  // namespace vessik::battle
