// What a user with passive kind 160 shares with its side when it uses a
// skill: it loses the conditions those passives break on the skill, and
// once its targets are done, every other unit of its side joins the target
// list and loses its own such conditions too. The joined units take part
// in the after-hooks, not in the per-target phase.
#pragma once

#include "battle/resolver/logic_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
}
namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Whether the user's use is shared: it has a kind-160 passive. When it
// has, its conditions break as those passives ask, reported in `act`.
bool break_user_conditions(act::action_t& act, const info::skillinf_t& skill, participant_t& user);

// For a user with non-zero side flags: every other unit of the battle's
// unit map (in id order) with non-zero side flags breaks its conditions
// on `skill` through its own record in `targets`, or through a new one
// appended to the end of `targets` when it is not a target yet.
void share_targets(const system_t& system, act::action_t& act, const info::skillinf_t& skill,
                   const unit::unit_t& user, target_list_t& targets);

}  // namespace vessik::battle::logic
