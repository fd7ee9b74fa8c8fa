// Entry points of the turn logic, the view scans and the level results that
// the party's entry onto a floor calls. These are their least bodies until
// the turn logic, the targeting and the presentation of results exist:
// every test of the floor under a unit says no, a scan sees nothing and the
// markers need no refresh.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/unit_object.h"

namespace vessik::battle {

class system_t;

namespace logic {

// Whether the floor under the unit lights its aura, given the unit's
// controller. Least body: false.
bool check_floor_under(const unit::unit_t& unit, log_t& controller);

// What a scan of the active player's sight yields.
struct view_entry_t {
    std::weak_ptr<unit::unit_t> unit;
    double time = 0.0;
    std::uint32_t actor = 0;
};
struct scan_result_t {
    std::vector<view_entry_t> views;
    std::vector<std::shared_ptr<const void>> keep_alive;
    std::set<std::uint32_t> markers;
};
// Least bodies: nothing seen.
scan_result_t scan_targets_in(system_t& system, const unit::unit_t& player, std::int32_t radius,
                              std::int32_t room);
scan_result_t scan_all_targets(system_t& system, const unit::unit_t& player, std::int32_t radius);
// Least body: nothing to refresh.
void update_markers(system_t& system, const unit::unit_t& player);

// Adds a condition to the unit with the value for its rank, with no
// source; whether the unit's conditions changed. Least body: the unit's own
// passive add with the value as its duration, until the actions' condition
// add with its resistances and presentation exists.
bool add_condition(unit::unit_t& unit, const info::conditioninf_t& condition, std::int32_t value);

}  // namespace logic
}  // namespace vessik::battle
