// What some diagnostic commands do to every unit of the battle in turn:
// show the passive conditions anew, raise a companion to the top level, and
// store and show a companion's HP.
#pragma once

#include "battle/acts/act_order.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::diagnostics {

// For a unit with active passives: the orders that show its conditions
// again and refresh its condition marks, appended to `orders`.
void refresh_unit_passives(unit::unit_t& unit, act::act_list_t& orders);
// A companion goes to level 99 within the companions' level cap; a change
// drops its caches, notes the new peak and shows the level on its panel.
void raise_companion_level(system_t& system, unit::unit_t& unit);
// A companion's HP is stored within its maximum and shown: the actor's
// gauge, then the companion panel (or the panel first).
void refresh_companion_hp(system_t& system, unit::unit_t& unit);
void refresh_companion_hp_panel_first(system_t& system, unit::unit_t& unit);

}  // namespace vessik::battle::diagnostics
