// The forced reach of a use that has a forcing object: its targets count
// as reached without the hit presentation. While the forcing is on, every
// target is reached at once, without a hit decision; with the forcing
// switched off the actions decide and apply as usual, and afterwards each
// target that one of them took along is marked the same way, so that the
// presentation shows the use as an attempt (global state 1) and skips the
// targets' no-effect pop-ups.
//
// No action exempts a target from this, so a participant keeps no
// exemption of its own.
#pragma once

#include "battle/resolver/effect_phases.h"

namespace vessik::battle {
struct use_context_t;
}

namespace vessik::battle::logic {

// The use has a forcing object and its switch does not turn the forcing
// off: its targets are reached without a hit decision.
bool forcing_is_on(const use_context_t& use);

// The subject is reached without effect, by force.
void mark_forced_reach(act::subject_t& subject);

// The forcing test: one of the use's actions takes the target along, that
// is, its row's condition mask admits the target.
bool forcing_takes_along(const action_list_t& actions, const unit::unit_t& target);

// After a target's actions were applied: for a use with a forcing object,
// a target that an action took along is marked reached by force and the
// use's global state becomes 1.
void reach_by_force(act::action_t& act, const use_context_t& use, const action_list_t& actions,
                    act::subject_t& subject, const unit::unit_t& target);

}  // namespace vessik::battle::logic
