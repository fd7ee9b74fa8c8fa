// The object the battle holds pending for discard: the first use that goes
// on to act (it has a target unit or is an area use) takes it over into its
// act order, which keeps it alive until the order plays to its moment.
#pragma once

#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
}
namespace vessik::battle::act {
class action_t;
}

namespace vessik::battle::logic {

// Moves the battle's pending object into a discard sub-order of `act` and
// clears it; nothing when the battle holds none. An attack skill (bit 7 of
// byte 84) lets the object go at the release of the blow (timing 2), any
// other skill at the end of its hit (timing 3).
void hand_over_pending_discard(system_t& system, act::action_t& act, const info::skillinf_t& skill);

}  // namespace vessik::battle::logic
