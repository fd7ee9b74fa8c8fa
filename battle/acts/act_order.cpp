/*
 * Builds an order about a unit by storing its id, not a reference.
 */
#include "battle/acts/act_order.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::act {

toppable_t::toppable_t(const unit::unit_t& unit, std::int32_t lane) : unit(unit.id()), lane(lane) {}

}  // namespace vessik::battle::act
