// The least body of the turn logic's condition add (see the header).
#include "battle/turn_entries.h"

namespace vessik::battle::logic {

bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value) {
    return unit.add_passive(condition, value).exists;
}

}  // namespace vessik::battle::logic
