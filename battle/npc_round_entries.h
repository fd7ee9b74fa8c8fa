// Entry points of the round upkeep that the non-player phases call before
// a group's first pass of a round. These are their least bodies until the
// valet and enemy round upkeep, the condition results and the HP change
// collection exist: nothing is announced and no HP changes.
#pragma once

#include <cstdint>

#include "battle/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Announces the unit's round: a valet's or an enemy's round upkeep at
// `stage` (1 ordinary groups, 2 extra-action groups), the condition results
// of any other unit, nothing for the player's unit; `partner` is the last
// actor or null. Least body: nothing is announced.
void announce_unit_round(act::act_list_t& acts, unit::unit_t& unit, unit::unit_t* partner,
                         std::int32_t stage, bool announce);

// Collects and settles the HP changes of a slowed unit (`skip` passed to
// the collection: an enemy's on a floor with a world record). Least body:
// no HP changes.
void settle_slowed_unit(act::act_list_t& acts, unit::unit_t& unit, bool skip);

}  // namespace vessik::battle::logic
