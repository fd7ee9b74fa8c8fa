// The action factory: the one place that maps the kind of an effect row
// (the signed 32-bit value at offset 28) to the action class that carries
// it out. The effect resolution calls it once per entry of a skill's effect
// list and skips the entries it builds nothing for.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// The kinds the factory's table spans; kinds outside build nothing.
inline constexpr std::int32_t kFirstActionKind = 2;
inline constexpr std::int32_t kLastActionKind = 91;

// A new action for `effect` with the six arguments of the action base, or
// null when the row's kind builds none (outside 2..91, a kind without a
// class, or a class not built yet). The caller owns the result.
std::unique_ptr<action_t> make_action(act::action_t* act, participant_t* user,
                                      identified_items_t* identified_items, use_context_t* use,
                                      info::skillinf_t effect, info::skillinf_t skill);

}  // namespace vessik::battle::logic
