// The upkeep at the end of a round, after the non-player phases of a unit
// turn: new enemies may appear, the floor-wide alert and anacoustic effects
// count down and end, and the reservations count down.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"
#include "battle/logic/npc_phases.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Whether a spawn check falls on the npc-turn counter `counter`: the
// floor's interval scaled by `factor` (1 plus the floor effects' interval
// factors; truncated, at least 1); a hasted player halves both the counter
// and the interval (an interval halved to 0 counts as 1).
bool spawn_check_due(std::int32_t interval, double factor, std::uint32_t counter, bool hasted);

// Lower the alert (anacoustic) effect by one turn; when it runs out the
// record goes and a `show_alert_t` (`show_anacoustic_t`) that hides it and
// the expiry line (text 144, 259) follow, about `current_actor` when one is
// given. True when it ended in this call.
bool expire_alert(system_t& system, act::act_list_t& acts, const unit::unit_t* current_actor);
bool expire_anacoustic(system_t& system, act::act_list_t& acts, const unit::unit_t* current_actor);

// The round-end upkeep of a unit turn, in this order: the spawn check (one
// enemy when no more than the drawn count live), the alert expiry (every
// enemy's trail is emptied when it ends), the anacoustic expiry (every
// unit's condition marks are shown anew when it ends), the reservations.
// A spawned unit leaves the view-scan mark at -1.
void round_end_upkeep(phase_context_t& context);

}  // namespace vessik::battle::logic
