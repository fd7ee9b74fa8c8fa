// The item an item use carries, at the end of the use: the line the item's
// skill logs about it, and its consumption from the party's belongings or
// from the floor.
#pragma once

#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
struct use_context_t;
}  // namespace vessik::battle
namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// For `skill` of kind 1 whose use carries its item: when the skill's first
// integer parameter is set (neither 0 nor the unset value), logs that text
// with the user's coloured name as "<unit>" and the item's name as
// "<item>". True when a line was logged.
bool log_used_item(act::action_t& act, const info::skillinf_t& skill, const use_context_t& use,
                   const unit::unit_t& user);

// Consumes the item the use carries: the belongings entry of the use's
// entry index gives up one unit (the entry leaves with its last one); a
// floor item loses one from its stack, or leaves the floor when the stack
// is one. A use of neither kind, an index past the belongings or a floor
// item already gone consumes nothing. True when something was consumed.
bool consume_used_item(system_t& system, const use_context_t& use);

}  // namespace vessik::battle::logic
