// The small actions on the user or one target that have no family of
// their own: the sacrifice down to the last hit point, the drain that
// heals the user by part of what the use did, the step request after a
// robbery, the actions that only report a hit, and the kinds whose
// classes do nothing when applied. Game thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// The HP a sacrifice leaves: the smallest double above 1.
inline constexpr double kSacrificedHp = 1.0000000000000002;

// Kind 34: brings a hit target that still stands and is no object down to
// kSacrificedHp with text 17; a party member also marks the floor and
// game variable 25, with text 96.
class sacrifice_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// Kind 42: heals the user by at least 1 for each target: f0 of the damage
// the target took in this use (p1 unset), else f0 times the value of kind
// p1 plus f1. Bit 1 of p0 admits targets that were not hit, bit 0 targets
// below 1 HP. The sum is logged once after the use (text 16).
class absorb_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;

    double total = 0.0;  // drained in this resolution
};

// Kind 38: asks for another step of the user when the target was robbed
// of an item or money in this use and no boss of the floor lives.
class req_step_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// Kind 30: always hits and takes effect, changing nothing.
class hit_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
    bool is_hit(participant_t& target) override;
};

// Kind 24: a row that takes no effect when applied.
class mutant_t final : public action_t {
public:
    using action_t::action_t;
};

// Kind 65: takes no effect when applied; only the computer units weigh it
// (usage_rate_evaluation.h).
class usage_rate_t final : public action_t {
public:
    using action_t::action_t;
};

}  // namespace vessik::battle::logic
