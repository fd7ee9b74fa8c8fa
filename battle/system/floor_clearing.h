// The clear-out of a floor whose last boss has fallen: every remaining enemy
// disappears and drops what it carried, the floor's traps go and its
// reservations are carried out. While a boss lives, only the reservations
// of the fallen units run. The skill resolver runs it inside the use's
// action; the turn logic, after a unit fell outside a use, as orders of its
// act list. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_unit.h"
#include "battle/resolver/action_services.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Whether some registered unit is a boss (rank bit 1) with at least 1 HP.
bool boss_remains(const system_t& system);

// The resolution's form. `unit` is any unit of the battle (nothing without
// one); `fallen` the ids of the units that fell in the use. A unit's act
// record is its last act target record, else its bystander view (made when
// missing). Each disappearing enemy gets a `dead_to_hide_like_so`, leaves
// the unit map without a defeat of its own (no reward, no further
// presentation), then its carried objects drop.
void clear_floor_after_bosses(act::action_t& action, unit::unit_t& unit,
                              const unit_id_set_t& fallen);

// The turn logic's form, for `unit` that fell (its reservations run while a
// boss lives): each disappearing enemy leaves the unit map with a
// `dead_to_hide_like_t` order in lane 1 about itself, or in lane 2 about
// it and `killer` when one is given, shown after `time_stamp` seconds; the
// trap removal appends a `del_unit_actor_t` per trap.
void clear_floor_orders(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* killer,
                        double time_stamp);

}  // namespace vessik::battle::logic
