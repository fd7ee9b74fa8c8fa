// Services of the skill resolver that the condition-change emitters and the
// player's turn end call: the return of a drained level, the hand-overs
// that end condition 0x24000028, the list of units refreshed when an action
// ends, and the end of the DP-bound state. These are least bodies until the
// resolver itself exists; what each one leaves out is said at it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/basic_string.h"
#include "data/records/table_queries.h"

namespace vessik::battle::unit {
class unit_t;
class valet_unit_t;
class enemy_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// What the return of a drained level did: whether a level came back, the
// level change, and the line (text 245) that reports it.
struct level_restore_t {
    bool restored = false;
    data::level_t::change_t change;
    basic_string_t<char> text;
};

// Gives the unit `levels` drained levels back. Least body: the drained
// count is not kept yet, so the unit's level is raised by `levels` within
// its cap; text 245 gets the unit's coloured name as <unit> and the new
// level as <num>. Nothing comes back at the cap.
level_restore_t restore_drained_level(unit::unit_t& unit, std::int32_t levels);

// The hand-overs when condition 0x24000028 ends on a companion or an
// enemy; true when the hand-over took the unit over (the form, state and
// level steps of the change are then skipped). Least body: the resolver's
// hand-overs do not exist yet; nothing is taken over.
bool hand_over_companion(unit::valet_unit_t& unit);
bool hand_over_enemy(unit::enemy_unit_t& unit);

// The units to refresh when the action being resolved ends. Until the
// resolver keeps the list in its own state it is one process-wide list; a
// unit enters once, and units that have gone leave it as others enter.
void note_refresh(const std::shared_ptr<unit::unit_t>& unit);
// Hands the list over and empties it.
std::vector<std::weak_ptr<unit::unit_t>> take_refresh_list();

// Ends the DP-bound state of the listed units (the flagged units of for_each_flagged_unit): their
// timed passives of kind 134 end. A unit whose own record makes it DP-bound
// stays bound.
void release_dp_bound(const std::vector<std::shared_ptr<unit::unit_t>>& units);

}  // namespace vessik::battle::logic
