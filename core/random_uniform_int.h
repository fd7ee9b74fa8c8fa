// Uniform integers from a 128-bit xorshift engine by rejection, beside the
// global engine's other draws: the floor generator and the room table draw
// with it, so its outputs are part of saved floors.
#pragma once

#include <cstdint>

#include "core/random_engine.h"

namespace vessik::core {

// A uniform integer of [low, high] from the given engine: one 32-bit step r
// at a time, with n = high - low + 1 (modulo 2^32), r is taken when
// r / n < 0xFFFFFFFF / n or 0xFFFFFFFF % n == n - 1 and gives low + r % n;
// otherwise the engine steps again. The whole 32-bit range takes every r as
// low + r; equal bounds give low without a step.
std::int32_t random_uniform_int(xorshift128_t& engine, const uniform_range_t<std::int32_t>& range);
// The same over the global engine.
std::int32_t random_uniform_int(const uniform_range_t<std::int32_t>& range);

}  // namespace vessik::core
