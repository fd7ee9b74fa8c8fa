// The action base: its serial numbers and the hooks' default answers.
#include "battle/resolver/logic_action.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

namespace {

std::int32_t g_action_serial_counter = 0;

// The counter plus one, stepping over 0 when the counter holds -1.
std::int32_t next_action_serial() {
    // The addition is unsigned so that it wraps instead of overflowing: after 2147483647 comes
    // -2147483648, and the serials then climb through the negative numbers to -1.
    const auto next =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(g_action_serial_counter) + 1u);
    g_action_serial_counter = next == 0 ? 1 : next;
    return g_action_serial_counter;
}

}  // namespace

std::int32_t action_serial_counter() {
    return g_action_serial_counter;
}

void set_action_serial_counter_for_testing(std::int32_t value) {
    g_action_serial_counter = value;
}

// A null user, or one without a unit, is accepted and leaves the action without a battle. Each
// construction uses up a serial, whether or not the action is ever applied.
action_t::action_t(act::action_t* act, participant_t* user, identified_items_t* identified_items,
                   use_context_t* use, info::skillinf_t effect, info::skillinf_t skill)
    : system(user != nullptr && user->unit != nullptr ? user->unit->system() : nullptr),
      act(act),
      user(user),
      use(use),
      effect(effect),
      skill(skill),
      identified_items(identified_items),
      serial(next_action_serial()) {}

action_t::~action_t() = default;

bool action_t::apply(act::subject_t& /*subject*/, participant_t& /*target*/) {
    return false;
}

// The call is virtual, so a derived action that needs only its own target overrides apply and is
// still reached from here. One that overrides this method bypasses apply unless it calls it
// itself.
bool action_t::apply_with_targets(act::subject_t& subject, participant_t& target,
                                  target_list_t& /*targets*/) {
    return apply(subject, target);
}

has_is_hit_t::~has_is_hit_t() = default;

has_global_before_compute_t::~has_global_before_compute_t() = default;

bool has_global_before_compute_t::affects_global_state() const {
    return true;
}

has_global_after_compute_t::~has_global_after_compute_t() = default;

}  // namespace vessik::battle::logic
