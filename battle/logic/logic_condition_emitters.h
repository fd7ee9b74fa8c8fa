// The two emitters of a condition change: the order flavour appends orders
// to the turn's act list between actions (unit turns, turn ends, traps, the
// driver); the sub-order flavour appends sub-orders to the skill action
// being resolved. Both run apply_condition_change once with their own
// callbacks.
#pragma once

#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/logic/logic_condition_change.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class target_record_t;

// Orders about the unit, or over the pair of the unit and `source` (the
// unit that caused the change; null for none).
void emit_condition_change(act::act_list_t& acts, unit::unit_t& unit, const condition_ids_t& before,
                           const condition_ids_t& after, const quiet_set_t& quiet,
                           const unit::unit_t* source, std::int32_t hug_variant);

// Sub-orders of `action`; an end line without a timing of its own goes to
// `default_timing` (-4 for at once).
void emit_condition_change_so(act::action_t& action, unit::unit_t& unit,
                              const condition_ids_t& before, const condition_ids_t& after,
                              const quiet_set_t& quiet, std::int32_t hug_variant,
                              std::int32_t default_timing);

// Marks the target record handled and emits its unit's change as
// sub-orders (hug variant 0, the default timing).
void emit_condition_change_for_target(act::action_t& action, target_record_t& record,
                                      const condition_ids_t& before, const condition_ids_t& after,
                                      const quiet_set_t& quiet);

}  // namespace vessik::battle::logic
