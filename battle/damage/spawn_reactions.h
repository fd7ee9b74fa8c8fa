// What a hit unit U asked for while it took damage, carried out at the end
// of the use: turning into another unit, calling reinforcements beside it,
// or splitting into smaller units. Each reaction searches cells with U's
// own cells counted free, creates the new units with U's level and rank
// flags, gives them a copy of U's own conditions and registers them with
// the action (act target record, HP display, condition marks) and with the
// turn's list of added units. A transformation or a split that created a
// unit takes U off the unit map without a defeat (U's figure is erased by
// the closing `erase_actors_t`); reinforcements keep U. Game thread only.
#pragma once

#include <cstdint>

#include "battle/acts/act_action.h"
#include "battle/acts/act_unit.h"
#include "battle/resolver/logic_target_record.h"

namespace vessik::battle::logic {

// The search direction of the reactions: opposite to U's facing.
std::int32_t spawn_search_direction(std::int32_t facing);

// U turns into the record of `target.transform_target` with U's HP (at
// least 1, within the new unit's maximum). `record` is the act target
// record the resolution opened for the target (it may be one of the
// action's subjects).
void transform_unit(act::action_t& action, act::subject_t& record, target_record_t& target);
// Each record of `target.spawn_records` comes beside U with half of U's HP
// (rounded down, at least 1).
void spawn_beside(act::action_t& action, act::subject_t& record, target_record_t& target);
// U splits into the records of `target.split_records`, the first placed on
// the best of U's old cells, the others searched from there; a ratio below
// 1 sets each new unit's HP to that share of its maximum.
void split_unit(act::action_t& action, act::subject_t& record, target_record_t& target);

}  // namespace vessik::battle::logic
