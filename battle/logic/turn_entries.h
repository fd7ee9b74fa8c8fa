// Entry points of the turn logic that the party's entry onto a floor calls:
// the condition add with its value.
#pragma once

#include <cstdint>

#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// Adds a condition to the unit for `value` turns, adjusted as any gain
// without a source (logic::unit_gain_condition, row 0, no bonus); whether
// it was added.
bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value);

}  // namespace vessik::battle::logic
