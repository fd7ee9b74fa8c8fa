// The restoring action's rules shared with its evaluator: whether a
// target's kind-45 entries exclude an effect, and their summed factor.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Whether one of the target's kind-45 entries rejects `effect` by its skill
// mask: the word at 16 when user and target are on one side, else the word
// at 20.
bool heal_excluded(const unit::unit_t& user, const unit::unit_t& target,
                   const info::skillinf_t& effect);
// The sum over the unit's kind-45 entries of count times the real at 32.
double heal_factor(const unit::unit_t& target);

// The computer units' verdict on a restoring effect (kind 3): neutral for an
// object candidate, for a value kind p1 without a ratio, for a ratio above
// btConfig real 34 or a heal the kind-45 entries exclude; otherwise useful
// with probability lo + (hi - lo) (1 - r)^e (btConfig reals 36, 37, 35),
// drawn from the user's controller engine.
std::int32_t repair_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                             const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
