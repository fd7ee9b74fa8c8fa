// The end of a hug as the turn logic's upkeep reports it: the hug condition
// leaves the unit's own conditions and the change is emitted as orders or
// as sub-orders of the action being resolved.
#pragma once

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Removes condition 0x24000007 from `unit`'s own conditions; when any entry
// went, emits the change (no quiet ids) about the unit, or over the unit and
// `partner` when one is given.
void report_hold_release(act::act_list_t& acts, const unit::unit_t* partner, unit::unit_t& unit);
// The same as sub-orders of the action.
void report_hold_release_so(act::action_t& action, unit::unit_t& unit);

}  // namespace vessik::battle::logic
