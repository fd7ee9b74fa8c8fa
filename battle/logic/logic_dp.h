// The party's DP: the gain by the deviltry bands, the drain at each player
// turn end, and what a change shows: the DP gauge and one log line per
// skill that has just become usable. Each emitter comes as an order (the
// turn's act list) and a sub-order (the skill action being resolved).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct dp_change_t {
    std::vector<std::int32_t> new_skills;  // skill ids that became usable
    std::int32_t dp = 0;                   // the new DP within 0..the ceiling, truncated
    bool changed = false;
};

struct dp_drain_t {
    // The live DP-bound units when the DP fell below 1; else empty.
    std::vector<std::shared_ptr<unit::unit_t>> dependents;
    std::int32_t dp = 0;
    bool changed = false;
};

// Adds gain x the rate of the band the DP is in. The stored DP has no lower
// bound (a large loss stays negative in the saves); the answer is clamped.
dp_change_t change_dp(unit::unit_t& player, std::int32_t gain);
// The player's turn-end drain of btConfig real 70; nothing while no DP-bound
// unit lives.
dp_drain_t drain_dp(unit::unit_t& player);

// Appends a DP gauge order (`dp` at least 0): over the pair of `unit` and
// `second` when given, else for `unit`.
void push_change_dp(act::act_list_t& list, const unit::unit_t& unit, std::int32_t dp,
                    const unit::unit_t* second);
// The DP change with its gauge order, the new skills' lines and a flash of
// the registered units.
void emit_dp_change(unit::unit_t& player, act::act_list_t& list, std::int32_t gain,
                    const unit::unit_t* second);
// The same inside a skill action, for the battle's active player.
void emit_dp_change_so(act::action_t& action, std::int32_t gain);

// The text 140 line of a skill that became usable.
basic_string_t<char> new_skill_line(std::int32_t skill_id);

}  // namespace vessik::battle::logic
