// Whether a target avoids the effect of an action that hits target by
// target: it guards, it evades, or the effect's own chance of missing comes
// up. The answer is decided once per target unit and kept in the action's
// hit-test answers, so every later question within the action gets it
// again. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "data/records/skill_record.h"

namespace vessik::battle::logic {

// The bytes of a target record's `flags` the avoidance reads and sets:
// the guard was tried (the target has a guard passive), the target guarded,
// the target evaded.
inline constexpr std::size_t kGuardTriedFlag = 2;
inline constexpr std::size_t kGuardedFlag = 3;
inline constexpr std::size_t kEvadedFlag = 4;

// The guard check of an effect against a target, given by the action that
// applies the effect: 2 when the guard does not apply.
class guard_check_i {
public:
    virtual std::int32_t guard_state() const = 0;

protected:
    ~guard_check_i() = default;
};

// The effect a target may avoid.
struct avoid_effect_t {
    // The effect row. Byte 32: bit 0 the effect can be guarded and the
    // first evasion value applies, bit 1 the second value applies; byte 33
    // bit 3: it cannot be avoided; byte 41: a signed percentage of missing.
    info::skillinf_t rule;
    // The use applies the effect through an item's values (a stat source);
    // such an effect cannot be guarded.
    bool item_source = false;
    // The guard check of the effect against the target: 2 when the guard
    // does not apply. Asked only when a guard is tried; none counts as 2.
    const guard_check_i* guard_check = nullptr;
};

// True when `target` avoids `effect`. A target already marked guarded or
// evaded avoids without an answer being kept. Otherwise the kept answer
// for its unit, or the decision, which is kept: a target below 1 HP
// avoids; an unavoidable effect is not avoided; a target with a guard
// passive (kind 36) facing a guardable effect that is not applied through
// an item is marked guard-tried and, unless the guard check answers 2,
// guarded; a target with evasion passives (kind 105) evades by the chance
// of their summed values; else the effect's percentage, when not 0, is the
// chance of missing. Chances are drawn from the actions' chance stream.
bool avoids(has_is_hit_t& hits, participant_t& target, const avoid_effect_t& effect);

}  // namespace vessik::battle::logic
