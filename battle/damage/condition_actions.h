// The action classes that put conditions on their targets, take them away
// or show them again: a skill's own condition (kind 4), one of several
// conditions on targets with passive 78 (kind 47), the user's conditions
// copied onto the target (kind 61), conditions removed from targets or
// floor-wide (kind 5) and condition marks shown again (kind 6).
#pragma once

#include <cstdint>

#include "battle/damage/base_add_condition.h"
#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// p0 the condition; p1 to p3 its turns by rank level (unset: the duration
// table's); p4 the duration row; f0 the chance next to the user, f1
// elsewhere (NaN: f0 everywhere); f2 the most extra turns; f3 the text of
// the use message.
class condition_t final : public base_add_condition_t, public has_is_hit_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
    std::int32_t chance_roll(participant_t& target, const info::conditioninf_t& condition) override;
    // A condition that goes back to the user hits on reception alone.
    bool is_hit(participant_t& target) override;
};

// p0 the turns; p1 to p3 the candidate conditions, of which exactly one
// that adds is put on a target with passive 78, in an order shuffled on
// the turns stream, without reception or chance rolls.
class greed_t final : public base_add_condition_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The user's conditions that are copyable between units of the two units'
// relation (same side: condition byte 51 bit 5; else bit 6) go onto the
// target with their remaining turns.
class copy_conditions_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// p0 the condition removed (unset: every removable entry); p1 and p2
// non-zero make it floor-wide, reaching the user's side and the other
// side, targets or not; with both zero it works on the targets hit.
class refresh_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;

private:
    // Whether the unit holds what this refresh removes.
    bool holds_removable(const unit::unit_t& unit) const;
    void remove_from(participant_t& target, bool show_now);
};

// Shows the target's condition marks again, and the user's too when p0 is
// non-zero.
class balloon_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The computer units' evaluators of kinds 4, 5 and 61: kVerdictUseful or
// kVerdictNeutral.
std::int32_t condition_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                const info::skillinf_t& effect, std::int32_t prior);
std::int32_t refresh_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                              const info::skillinf_t& effect, std::int32_t prior);
std::int32_t copy_conditions_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                      const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
