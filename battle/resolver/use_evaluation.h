// The evaluation of a finished use: how the computer's scoring weighs what
// the use did. A caller that wants it gives the resolution a place for it,
// and an action of the use asks for it through the act order.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle {
struct use_context_t;
namespace act {
class action_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The score the computer's plan scoring gives the use: the targets whose
// act target record in `act` was hit, as one plan facing the user's
// direction, weighed by the evaluated effect rows of the use's skill with
// a fresh evaluation record. The useful verdicts count, and a row that
// forbids one of those targets makes it 0; a use without a hit target, or
// without an evaluated row, is 0.
std::int32_t evaluate_use(const act::action_t& act, const use_context_t& use,
                          const participant_t& user, const target_list_t& targets);

}  // namespace vessik::battle::logic
