// The turn logic's condition add (see the header).
#include "battle/logic/turn_entries.h"

#include "battle/damage/condition_adding.h"

namespace vessik::battle::logic {

bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value) {
    return unit_gain_condition(unit, nullptr, condition, 0, value, 0).added;
}

}  // namespace vessik::battle::logic
