// The forced reach of a use with a forcing object.
#include "battle/resolver/forced_reach.h"

#include <algorithm>

#include "battle/acts/act_action.h"
#include "battle/resolver/use_context.h"

namespace vessik::battle::logic {

// The two conditions are separate: a use without an object in keep_a is never forced, and a set
// caller_flag turns the forcing off although the object is still there.
bool forcing_is_on(const use_context_t& use) {
    return use.keep_a != nullptr && !use.caller_flag;
}

void mark_forced_reach(act::subject_t& subject) {
    subject.hit_result = 1;
    subject.screened = true;
}

bool forcing_takes_along(const action_list_t& actions, const unit::unit_t& target) {
    return std::any_of(actions.begin(), actions.end(),
                       [&](const auto& action) { return effect_matches(action->effect, target); });
}

void reach_by_force(act::action_t& act, const use_context_t& use, const action_list_t& actions,
                    act::subject_t& subject, const unit::unit_t& target) {
    // The pointer is tested here instead of forcing_is_on, so a set caller_flag does not stop the
    // marking. With an empty action list nothing matches, and the target keeps its own result.
    if (use.keep_a == nullptr || !forcing_takes_along(actions, target)) return;
    mark_forced_reach(subject);
    act.hit_level = 1;
}

}  // namespace vessik::battle::logic
