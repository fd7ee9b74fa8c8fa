// The action classes the resolver adds to a use by itself (the attack's
// added condition, the conditions that passives give, the capture after a
// kill) and the action that does nothing, with the constructors that hand
// them to the resolver. Each class has its place among the action bases and
// mixins; what it does to the battle comes with the classes' own rules,
// which are not built yet: until then each takes no effect on any target.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/base_add_condition.h"
#include "battle/logic_action.h"

namespace vessik::battle::logic {

// The condition an attack adds (kind 28). Its hook does not mark the act
// order's global state. The hook's rule is not built yet: it has no effect.
class inflict_t final : public base_add_condition_t, public has_global_before_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool global_before_compute(target_list_t& targets) override;
    bool affects_global_state() const override { return false; }
};

// The condition a passive of kind 114 gives (kind 60). The hook's rule is
// not built yet: it does nothing.
class bad_condition_t final : public base_add_condition_t, public has_global_after_compute_t {
public:
    using base_add_condition_t::base_add_condition_t;
    bool global_after_compute(target_list_t& targets, std::int32_t reach_state) override;
};

// The condition a passive of kind 120 gives (kind 64). The hook's rule is
// not built yet: it does nothing.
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
// attack row and its user belongs to the party. The capture rule is not
// built yet: it captures nothing.
class auto_capture_t final : public action_t {
public:
    auto_capture_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill,
                   std::uint8_t attacked)
        : action_t(act, user, identified_items, use, effect, skill), attacked(attacked) {}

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
