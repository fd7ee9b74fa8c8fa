// Orderings the computer units' movers share: the forward Fisher-Yates
// shuffle over an AI controller's engine, and a descending order of float
// keys that puts NaN last so that every comparator stays a strict weak
// order (a NaN compared with < would make a stable sort's result depend on
// the sort's inner steps, or read out of bounds).
#pragma once

#include <cmath>
#include <cstdint>
#include <iterator>

#include "battle/system/seeding.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {

// For i from 1, entries i and j swap for j drawn from 0..i (one draw each).
template <typename It>
void shuffle_forward(engine64_t& engine, It first, It last) {
    const auto n = static_cast<std::int32_t>(std::distance(first, last));
    for (std::int32_t i = 1; i < n; ++i)
        if (const std::int32_t j = Xorshift::pick(engine, 0, i); j != i)
            std::iter_swap(std::next(first, i), std::next(first, j));
}

// a before b: a is larger, or b is NaN while a is not.
inline bool greater_nan_last(float a, float b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a > b;
}

}  // namespace vessik::battle::logic
