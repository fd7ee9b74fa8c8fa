// Entry points of the turn logic that the party's entry onto a floor calls:
// the condition add with its value. Its least body stands until the
// actions' condition add exists.
#pragma once

#include <cstdint>

#include "battle/unit_object.h"

namespace vessik::battle::logic {

// Adds a condition to the unit with the value for its rank, with no
// source; whether the unit's conditions changed. Least body: the unit's own
// passive add with the value as its duration, until the actions' condition
// add with its resistances and presentation exists.
bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value);

}  // namespace vessik::battle::logic
