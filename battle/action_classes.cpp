// The resolver's own action classes and their constructors.
#include "battle/action_classes.h"

#include "battle/effect_list.h"

namespace vessik::battle::logic {

// Answers false whatever the targets are and leaves the list untouched.
bool inflict_t::global_before_compute(target_list_t& /*targets*/) {
    return false;
}

// The answer is a fixed false; neither the targets nor the reach state is looked at.
bool bad_condition_t::global_after_compute(target_list_t& /*targets*/,
                                           std::int32_t /*reach_state*/) {
    return false;
}

// Gives the same fixed answer as the bad condition, as an override of its own.
bool hug_condition_t::global_after_compute(target_list_t& /*targets*/,
                                           std::int32_t /*reach_state*/) {
    return false;
}

// The caller supplies both records here, the effect first and the skill second. They have the same
// type, so swapped arguments would still compile. The new object belongs to the caller through the
// base-class pointer.
std::unique_ptr<action_t> new_inflict(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<inflict_t>(act, user, identified_items, use, effect, skill);
}

// Takes the same arguments in the same order as new_inflict; only the class created differs.
std::unique_ptr<action_t> new_nothing(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill) {
    return std::make_unique<nothing_t>(act, user, identified_items, use, effect, skill);
}

// There is no effect parameter: the effect comes from the resolver's own record for this
// condition, and the caller's skill goes into the slot after it.
std::unique_ptr<action_t> new_bad_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<bad_condition_t>(act, user, identified_items, use,
                                             own_effect_record(own_effect_t::bad_condition), skill);
}

// The own-effect value must match the class created, since nothing else ties the record to it.
std::unique_ptr<action_t> new_hug_condition(act::action_t* act, participant_t* user,
                                            identified_items_t* identified_items,
                                            use_context_t* use, info::skillinf_t skill) {
    return std::make_unique<hug_condition_t>(act, user, identified_items, use,
                                             own_effect_record(own_effect_t::hug_condition), skill);
}

// Also uses an own effect record, and passes the extra attacked value on unchanged as the last
// constructor argument.
std::unique_ptr<action_t> new_auto_capture(act::action_t* act, participant_t* user,
                                           identified_items_t* identified_items, use_context_t* use,
                                           info::skillinf_t skill, std::uint8_t attacked) {
    return std::make_unique<auto_capture_t>(act, user, identified_items, use,
                                            own_effect_record(own_effect_t::auto_capture), skill,
                                            attacked);
}

}  // namespace vessik::battle::logic
