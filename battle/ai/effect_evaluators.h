// The evaluators of the battle actions by effect kind, registered as the
// turn logic's AI evaluators: the computer units reach each through the
// cached call (ai_evaluation.h). Kinds whose action classes are not built
// yet have no row and are not evaluated.
#pragma once

#include <cstdint>

#include "battle/ai/ai_evaluation.h"

namespace vessik::battle {

namespace logic {
// The evaluator of effect kind `kind`; null when it has none.
evaluator_t evaluator_of(std::int32_t kind);
}  // namespace logic

// The implementation the composition root registers (set_ai_evaluators).
ai_evaluators_i& effect_evaluators();

}  // namespace vessik::battle
