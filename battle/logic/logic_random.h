// The turn logic's weighted picks and weighted-list shuffle over the 32-bit
// xorshift engine. Every pick walks its list the same way: with r = u *
// total for one uniform real u (two draws), the first entry whose weight is
// at least the remaining r wins, else r loses that weight; when rounding
// runs past the end, the last entry wins. The 64-bit members of the family
// are Xorshift::pick_weighted and pick_weighted_sum (data/rules/random_picks.h),
// which walk alike; the 64-bit shuffle of ids is shuffle_forward
// (battle/ai/ai_order.h).
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {

// One entry of a weighted list: {weight, value}.
template <typename Value>
using weighted_value_t = Xorshift::weighted_t<Value>;

// The walk with a given r: the value of the first entry whose weight is at
// least the remaining r, else of the last entry; null for an empty list.
template <typename Value>
const Value* weighted_walk(const std::vector<weighted_value_t<Value>>& list, double r) {
    if (list.empty()) return nullptr;
    for (const auto& entry : list) {
        if (entry.weight >= r) return &entry.value;
        r -= entry.weight;
    }
    return &list.back().value;
}

// The walk with r = u * `total` (the caller's sum of the weights), u one
// uniform real of two draws. An empty list is answered null without a draw.
template <typename Value>
const Value* weighted_pick_total(Xorshift::xorshift_t<32>& engine,
                                 const std::vector<weighted_value_t<Value>>& list, double total) {
    if (list.empty()) return nullptr;
    return weighted_walk(list, Xorshift::canonical(engine) * total);
}

// The same with the total the list record keeps.
template <typename Value>
const Value* weighted_pick_with(Xorshift::xorshift_t<32>& engine,
                                const Xorshift::weighted_list_t<Value>& list) {
    return weighted_pick_total(engine, list.entries, list.sum);
}

// The sum of the weights of [first, last), added in list order from 0.0.
template <typename It>
double sum_weights(It first, It last) {
    double sum = 0.0;
    for (; first != last; ++first) sum += first->weight;
    return sum;
}

// The same pick with the total summed from the list's own weights first,
// for lists whose callers keep no total.
template <typename Value>
const Value* weighted_pick_summed(Xorshift::xorshift_t<32>& engine,
                                  const std::vector<weighted_value_t<Value>>& list) {
    return weighted_pick_total(engine, list, sum_weights(list.begin(), list.end()));
}

// A uniform integer in 0..bound-1 (bound at least 1): d mod bound for a
// 31-bit draw d, redrawn while d falls in the uneven top of the draw range.
inline std::uint32_t uniform_below(Xorshift::xorshift_t<32>& engine, std::uint32_t bound) {
    constexpr std::uint32_t kDrawMax = 0x7FFFFFFF;
    std::uint32_t d = engine.next() >> 1;
    while (!(d / bound < kDrawMax / bound || kDrawMax % bound == bound - 1)) d = engine.next() >> 1;
    return d % bound;
}

// Forward Fisher-Yates over [first, last): for i from 1, j = uniform_below
// (i + 1) and entries i and j swap when they differ.
template <typename It>
void shuffle_weighted(Xorshift::xorshift_t<32>& engine, It first, It last) {
    const auto n = std::distance(first, last);
    for (decltype(std::distance(first, last)) i = 1; i < n; ++i) {
        const auto j =
            static_cast<decltype(i)>(uniform_below(engine, static_cast<std::uint32_t>(i) + 1));
        if (j != i) std::iter_swap(std::next(first, i), std::next(first, j));
    }
}

}  // namespace vessik::battle::logic
