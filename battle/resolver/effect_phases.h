// The phases one effect resolution runs its actions through: the hooks
// before the per-target phase, the hit decision and the application per
// target, and the hooks after it. The act order's `hit_level` is the use's
// global state (0 none, 1 a counting hook ran, 2 a counting hook took
// effect or a target was hit, 3 a strong hit); a subject's `hit_result` is
// the target's state (0 not hit, 1 reached without effect, 2 hit, 3 a
// strong hit).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::unit {
struct area_t;
}

namespace vessik::battle::logic {

using action_list_t = std::vector<std::unique_ptr<action_t>>;

// Byte 85, bit 4 of an effect row: the row asks for a hit test.
inline constexpr std::uint32_t kHitTestByte = 85 - 76;
inline constexpr std::uint8_t kHitTestBit = 0x10;

// Whether the row's condition mask (the low byte at offset 72) admits the
// unit's side and rank flags.
bool effect_matches(const info::skillinf_t& effect, const unit::unit_t& unit);

// Runs every before-hook in list order. A hook that affects the global state
// raises `act.hit_level` from 0 to 1 before it runs and sets it to 2 when it
// reports an effect; the others run without touching it.
void run_before_hooks(const action_list_t& actions, target_list_t& targets, act::action_t& act);

// The hit decision for one target: the first matching action sets the
// subject's `hit_result` to 2; the first matching one asking for a hit test
// resets it to 0, and from there the first matching one asking for a test
// that has no hit test or whose test passes sets 2 and ends the decision.
// Then a global state of 0 becomes 2 when the target was hit.
void decide_hit(const action_list_t& actions, act::subject_t& subject, participant_t& target,
                act::action_t& act);

// Applies every matching action to the target, whatever its hit state.
// When an action takes effect on a target that has not turned yet, and its
// row is of a kind that always acts, the target turns toward the user
// (unless the two stand on the same area). A strong hit then raises the
// global state to 3.
void apply_actions(const action_list_t& actions, act::subject_t& subject, participant_t& target,
                   target_list_t& targets, const unit::unit_t& user, act::action_t& act);

// The direction from `from` to `to` by their centres; -1 for one area.
std::int32_t direction_between(const unit::area_t& from, const unit::area_t& to);

// What the caller does after each after-hook has run.
class after_hook_step_i {
public:
    virtual void after_hook() = 0;

protected:
    ~after_hook_step_i() = default;
};

// Runs every after-hook in list order, each followed by `after_each` when
// given; the hooks' results are not used.
void run_after_hooks(const action_list_t& actions, target_list_t& targets, std::int32_t reach_state,
                     after_hook_step_i* after_each = nullptr);

}  // namespace vessik::battle::logic
