// Entry points of the round upkeep that the non-player phases call before
// a group's first pass of a round: the announcement of each unit's round
// and the settling of a slowed unit's HP changes.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
class npc_unit_t;
}  // namespace vessik::battle::unit

namespace vessik::battle::logic {

// Announces the unit's round: a valet's or an enemy's round upkeep at
// `stage` (1 ordinary groups, 2 extra-action groups; without `announce` a
// valet only settles its HP changes), the condition results of any other
// unit, nothing for the player's unit; `partner` is the last actor or null.
void announce_unit_round(act::act_list_t& acts, unit::unit_t& unit, unit::unit_t* partner,
                         std::int32_t stage, bool announce);

// Collects (stage 2; `skip` passed to the collection: an enemy's on a floor
// with a world record) and settles the HP changes of a slowed unit.
void settle_slowed_unit(act::act_list_t& acts, unit::unit_t& unit, bool skip);

// The visibility recheck of a computer unit's round upkeep (no force, no
// viewer), its hide or show appended to `acts`.
void recheck_visibility(act::act_list_t& acts, unit::npc_unit_t& unit);

}  // namespace vessik::battle::logic
