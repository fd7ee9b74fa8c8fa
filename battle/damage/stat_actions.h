// The actions that change a target's values by kind or its standing: the
// restoring action (kind 3), the stat lowering (26), the level change (8),
// the TP change after a damaging hit (58), the unsealing of the user's
// equipment (79) and the end of the hunger (83). The curse (9) keeps its
// class beside its hit test (hit_tests.h). Main thread only.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// Restores or sets the value of kind p1 of a hit, living, non-object
// target: to full (p2 = 27: old value plus the bound, at least the bound;
// readers clamp) or by (f0 * value of kind p2 + f1) * f2, raised by the
// user's kind-115 entries, at least 1 and truncated toward zero. An HP heal
// the target's kind-45 entries exclude is multiplied by their summed
// factors (which may turn it into damage). Logs the HP, MP and TP lines and
// the reaction cues.
class repair_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// Lowers the value of kind p0 of a hit, living, non-object target by f0,
// unless a guarding passive or the difficulty's TP protection stops it.
class down_mtg_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// Moves an enemy's level by p0, p1 or p2 (by its rank level), never below 1
// nor above its cap; shows the new level.
class level_t final : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    bool is_hit(participant_t& target) override;
    bool apply(act::subject_t& subject, participant_t& target) override;

private:
    std::int32_t change_for(const participant_t& target) const;
};

// After a party use that dealt damage: the party's TP moves by p0 (never
// below 0) on the player's record, with its TP line.
class add_tp_t final : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// Unseals the equipment the user wears: all of it (p0 unset, one line), or
// the pieces whose master kind is p0 (a line per piece).
class decurse_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Ends the battle's hunger state.
class reset_hunger_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace vessik::battle::logic
