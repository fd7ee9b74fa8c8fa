// What a change of a unit's conditions outside the condition-change path
// shows (the death passives of a fallen unit): a heading line, a line per
// changed condition that has a text, and the condition icons over the
// affected unit's actor, as orders or as sub-orders of the skill action.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "data/records/condition_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// A report of changed conditions: who acted, who was affected, the changed
// conditions' records and the affected unit's condition ids before and after
// (sorted).
struct condition_report_t {
    const unit::unit_t* acting = nullptr;
    const unit::unit_t* affected = nullptr;
    std::vector<info::conditioninf_t> changed;
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
};

void condition_orders(act::act_list_t& list, const condition_report_t& report);
void condition_suborders(act::action_t& action, const condition_report_t& report);

}  // namespace vessik::battle::logic
