// The phases of an effect resolution over its action list.
#include "battle/resolver/effect_phases.h"

#include "battle/acts/act_action.h"
#include "battle/acts/act_helpers.h"
#include "battle/ai/ai_traits.h"
#include "battle/units/unit_object.h"
#include "data/records/table_queries.h"

namespace vessik::battle::logic {
namespace {

// Three values carry state between these phases: the act's `hit_level` lasts for the whole use,
// while `hit_result` and `result` belong to one subject. `run_before_hooks` must come first
// because it clears `hit_level`. For each target, `decide_hit` then precedes `apply_actions`, and
// `run_after_hooks` closes the use.
bool asks_hit_test(const action_t& action) {
    return (action.effect.flag_byte(kHitTestByte) & kHitTestBit) != 0;
}

}  // namespace

std::int32_t direction_between(const unit::area_t& from, const unit::area_t& to) {
    // Equal areas share a centre, so the vector would be zero and give no direction.
    if (from == to) return -1;
    const stratum::float_point_t a =
        stratum::grid_rect_center({from.x0, from.y0, from.x1, from.y1});
    const stratum::float_point_t b = stratum::grid_rect_center({to.x0, to.y0, to.x1, to.y1});
    return act::dir8_from_vector(b.x - a.x, b.y - a.y);
}

bool effect_matches(const info::skillinf_t& effect, const unit::unit_t& unit) {
    const auto mask = static_cast<std::uint8_t>(effect.condition_mask() & 0xFFu);
    return info::condition_mask_t::matches(mask, static_cast<std::uint8_t>(player_side_flags(unit)),
                                           static_cast<std::uint8_t>(enemy_side_flags(unit)));
}

void run_before_hooks(const action_list_t& actions, target_list_t& targets, act::action_t& act) {
    act.hit_level = 0;
    for (const auto& action : actions) {
        auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
        if (hook == nullptr) continue;
        if (!hook->affects_global_state()) {
            hook->global_before_compute(targets);
            continue;
        }
        // The zero check keeps a 2 from an earlier hook: an effective counting hook followed by an
        // ineffective one gives 0, 1, 2, 2.
        if (act.hit_level == 0) act.hit_level = 1;
        if (hook->global_before_compute(targets)) act.hit_level = 2;
    }
}

void decide_hit(const action_list_t& actions, act::subject_t& subject, participant_t& target,
                act::action_t& act) {
    bool matched = false;
    bool tested = false;
    for (const auto& action : actions) {
        if (!effect_matches(action->effect, *target.unit)) continue;
        if (!matched) {
            matched = true;
            // A target that no row matches keeps the `hit_result` it came with.
            subject.hit_result = 2;
        }
        if (!asks_hit_test(*action)) continue;
        if (!tested) {
            tested = true;
            // This happens once, so row order matters little: an untested row before or after a
            // failed test still ends at 0, and a later passing test gives 2.
            subject.hit_result = 0;
        }
        auto* test = dynamic_cast<has_is_hit_t*>(action.get());
        if (test == nullptr || test->is_hit(target)) {
            subject.hit_result = 2;
            break;
        }
    }
    // A level of 1 left by the before-hooks stays 1 even when the target is hit.
    if (act.hit_level == 0 && subject.hit_result >= 2) act.hit_level = 2;
}

void apply_actions(const action_list_t& actions, act::subject_t& subject, participant_t& target,
                   target_list_t& targets, const unit::unit_t& user, act::action_t& act) {
    for (const auto& action : actions) {
        if (!effect_matches(action->effect, *target.unit)) continue;
        if (!action->apply_with_targets(subject, target, targets)) continue;
        // A `result` other than -1 is already a facing, so later actions cannot turn the target
        // again.
        if (subject.result != -1 || !action->effect.is_always_kind()) continue;
        const std::int32_t facing = direction_between(target.unit->area(), user.area());
        if (facing == -1) continue;
        target.unit->place(target.unit->area(), facing);
        subject.result = facing;
    }
    // `decide_hit` sets 2 at most, so this check waits until the actions have had the subject.
    if (subject.hit_result >= 3) act.hit_level = 3;
}

void run_after_hooks(const action_list_t& actions, target_list_t& targets, std::int32_t reach_state,
                     after_hook_step_i* after_each) {
    for (const auto& action : actions) {
        auto* hook = dynamic_cast<has_global_after_compute_t*>(action.get());
        if (hook == nullptr) continue;
        hook->global_after_compute(targets, reach_state);
        // Running this inside the loop lets the next hook see targets the caller has already
        // settled.
        if (after_each != nullptr) after_each->after_hook();
    }
}

}  // namespace vessik::battle::logic
