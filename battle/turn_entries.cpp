// The least bodies of the turn logic's entry points (see the header).
#include "battle/turn_entries.h"

namespace vessik::battle::logic {

bool check_floor_under(const unit::unit_t&, log_t&) {
    return false;
}

scan_result_t scan_targets_in(system_t&, const unit::unit_t&, std::int32_t, std::int32_t) {
    return {};
}

scan_result_t scan_all_targets(system_t&, const unit::unit_t&, std::int32_t) {
    return {};
}

void update_markers(system_t&, const unit::unit_t&) {}

bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value) {
    return unit.add_passive(condition, value).exists;
}

}  // namespace vessik::battle::logic
