// The visibility updates over the visibility roster (the computer units
// enlisted by their first update, unit::pending_npc_units): each live unit
// in roster order decides whether it hides from the player or shows again;
// an entry whose unit has gone leaves the roster. Game thread only.
#pragma once

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Order form: the hides and shows go to the turn's act list, forced and
// made for `viewer`.
void update_roster_visibility(act::act_list_t& acts, const unit::unit_t& viewer);
// Sub-order form: the batched hides and shows go to the action being
// resolved.
void update_roster_visibility_so(act::action_t& action);

}  // namespace vessik::battle::logic
