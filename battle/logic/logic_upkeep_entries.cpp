/*
 * Takes the hug condition off a unit and reports the difference between its condition ids before
 * and after. Both entry points share one removal step and differ only in whether the change is
 * emitted as orders or sub-orders. A unit that does not hold the condition is left untouched and
 * nothing is emitted.
 */
#include "battle/logic/logic_upkeep_entries.h"

#include <algorithm>

#include "battle/logic/logic_condition_emitters.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

namespace {

condition_ids_t own_condition_ids(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    return table != nullptr ? data::entry_ids(*table) : condition_ids_t{};
}

// The ids before and after the hug condition leaves; false when the unit
// held no entry of it.
bool remove_hug_condition(unit::unit_t& unit, condition_ids_t& before, condition_ids_t& after) {
    before = own_condition_ids(unit);
    // The binary search relies on the ids being in ascending order. A unit without a table gives
    // an empty list and ends here.
    if (!std::binary_search(before.begin(), before.end(), kHugCondition)) return false;
    unit.remove_condition(kHugCondition);
    after = own_condition_ids(unit);
    return true;
}

}  // namespace

void report_hold_release(act::act_list_t& acts, const unit::unit_t* partner, unit::unit_t& unit) {
    condition_ids_t before, after;
    if (!remove_hug_condition(unit, before, after)) return;
    emit_condition_change(acts, unit, before, after, {}, partner, 0);
}

void report_hold_release_so(act::action_t& action, unit::unit_t& unit) {
    condition_ids_t before, after;
    if (!remove_hug_condition(unit, before, after)) return;
    emit_condition_change_so(action, unit, before, after, {}, 0, 0);
}

}  // namespace vessik::battle::logic
