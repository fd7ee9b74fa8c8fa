// The action classes the resolver adds to a use by itself (the attack's
// added condition, the conditions that passives give, the capture after a
// kill) and the action that does nothing, with the constructors that hand
// them to the resolver.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/damage/base_add_condition.h"
#include "battle/resolver/logic_action.h"
#include "data/records/passive_record.h"

namespace vessik::battle::logic {

// The conditions that the user's passives attach (kind 28): those of kind
// 62 to the user itself before the targets, those of kind 2 to every
// target hit. Its numbers are those of the passive entry copied last. Its
// hook does not mark the act order's global state.
class inflict_t final : public base_add_condition_t, public has_global_before_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool apply(act::subject_t& subject, participant_t& target) override;
    // The copied entry's chance for the target's rank level; 100 or more
    // is certain.
    std::int32_t chance_roll(participant_t& target, const info::conditioninf_t& condition) override;
    bool global_before_compute(target_list_t& targets) override;
    bool affects_global_state() const override { return false; }

    // The passive entry in hand: key the condition id, integer 1 the bonus
    // turns, reals the chances by rank level.
    info::passiveinf_t entry;
};

// The conditions that a unit's passives of kind 114 give it when it gained
// bad conditions in the use (kind 60), with text 212 or 213 logged once.
class bad_condition_t final : public base_add_condition_t, public has_global_after_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// The conditions that the user's passives of kind 120 give it when it
// began a hug in the use (kind 64).
class hug_condition_t final : public base_add_condition_t, public has_global_after_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// An effect row that does nothing.
class nothing_t final : public action_t {
public:
    using action_t::action_t;
};

// The capture after a kill (kind 74); `attacked` is 1 when the use has an
// attack row and its user belongs to the party. An ordinary hit whose
// damage reached the enemy's starting HP captures by `attacked`; any other
// kill rolls the capture record's chance (capture_actions.cpp).
class auto_capture_t final : public action_t {
public:
    auto_capture_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill,
                   std::uint8_t attacked)
        : action_t(act, user, identified_items, use, effect, skill), attacked(attacked) {}
    bool apply(act::subject_t& subject, participant_t& target) override;

    std::uint8_t attacked = 0;
};

std::unique_ptr<action_t> new_inflict(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill);
std::unique_ptr<action_t> new_nothing(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill);
// These three apply their built-in row in place of an effect row.
std::unique_ptr<action_t> new_bad_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill);
std::unique_ptr<action_t> new_hug_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill);
std::unique_ptr<action_t> new_auto_capture(act::action_t* act, participant_t* user,
                                           identified_items_t* identified_items, use_context_t* use,
                                           info::skillinf_t skill, std::uint8_t attacked);

}  // namespace vessik::battle::logic
