/*
 * Defines the shared lead-step value and snapshots a unit's corner and direction, so later changes
 * to the unit leave the copies untouched.
 */
#include "battle/acts/act_orders.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::act {

std::int32_t g_lead_step = 0;

base_add_unit_actor_t::base_add_unit_actor_t(const std::weak_ptr<unit::unit_t>& unit) : unit(unit) {
    if (const auto live = unit.lock()) {
        cell_x = live->area().x0;
        cell_y = live->area().y0;
        facing = live->direction();
    }
}

}  // namespace vessik::battle::act
