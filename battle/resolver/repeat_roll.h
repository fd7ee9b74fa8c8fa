// How often an effect of a skill use repeats, drawn from the expedition's
// repeat engine.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessik::battle::logic {

// The dungeon record's stream of the repeat roll.
inline constexpr std::size_t kRepeatStream = 13;

// 0 for n = 0. Otherwise the stored repeat engine moves exactly one step
// and every draw comes from a copy of its state before that step: the
// chance of btConfig real 226 decides whether the effect repeats at all
// (0 when not); n = 1 then gives 1; else one of 1, 2, 3 by the weights of
// btConfig reals 227, 228, 229 (zero weights take no part; 1 when all are
// zero), at most n.
std::uint32_t roll_repeat_count(std::uint32_t n);

}  // namespace vessik::battle::logic
