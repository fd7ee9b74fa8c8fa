// logic::base_add_condition_t: the base of the actions that give
// conditions, with the shared routine by which they put the condition of
// their effect row on a target: who can receive it, the success and
// resistance rolls, reflection back onto the user, and the reports.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/resolver/logic_action.h"
#include "data/records/condition_record.h"

namespace vessik::battle::act {
class unit_t;
}

namespace vessik::battle::logic {

class base_add_condition_t : public action_t {
public:
    using action_t::action_t;

    // The class's own success roll for `target` and `condition`: 1 certain
    // (no roll made), 0 success, -1 failure. The base succeeds.
    virtual std::int32_t chance_roll(participant_t& target, const info::conditioninf_t& condition);

    // Whether the target can hold the condition at all.
    bool can_receive(participant_t& target, const info::conditioninf_t& condition);
    // The success and resistance rolls; `forced` asks only chance_roll.
    bool passes(participant_t& target, const info::conditioninf_t& condition, bool forced);
    // can_receive and passes, the roll's outcome kept per unit in the
    // action's hit answers (when the class has them) for the resolution.
    bool is_hit_on(participant_t& target, const info::conditioninf_t& condition, bool forced);
    // The whole add of the effect row's condition (p0) to one target,
    // reflection included; `hit` only for a target hit.
    bool add_condition(act::subject_t& record, std::int32_t hit_state, participant_t& target,
                       bool hit);
    // Adds the listed conditions to `victim` (its act record `record`) from
    // `source`; `no_effect` (may be null) is the record that shows that the
    // target reflected. Whether any was added.
    bool add_conditions(act::unit_t& record, participant_t& victim, participant_t& source,
                        const std::vector<info::conditioninf_t>& conditions,
                        act::subject_t* no_effect);
    // Marks the record as showing no effect and logs text 193 or 194 once
    // per (unit, cell) in the act order.
    void report_no_effect(act::subject_t& record, participant_t& target);
};

}  // namespace vessik::battle::logic
