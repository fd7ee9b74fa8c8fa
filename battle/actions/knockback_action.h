// logic::knockback_t (effect kind 21): after the use has dealt its damage,
// throws every target it hit away from the user, units defeated by the
// blow included, with the pile-ups and collision damage of the throw.
#pragma once

#include <cstdint>

#include "battle/actions/push_units.h"
#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

class knockback_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    // Throws each target that has an act record, in target order; with the
    // third integer parameter set, the thrown turn about afterwards.
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
    // One target: false when it was not hit, is an object unit, holds a
    // unit while free itself, has a passive of kind 136, or has already
    // taken collision damage in this act. A hug holding it ends first.
    bool knock_back(act::subject_t& subject, participant_t& target, const defeated_set_t& defeated);
};

// The evaluator of kind 21 for a companion user (any other user gets 0):
// 1 when a trial throw of the candidate moves something, the player is on
// guard (an alarm condition, kept darkness or a flagged registered unit),
// and some unit the throw moved would stand out of the reach of the
// player's basic attack; else 0. The trial's units are put back.
std::int32_t knockback_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
