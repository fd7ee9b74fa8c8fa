// Yes/no rolls and picks over the xorshift engines: a uniform real in
// [0, 1) from two draws, the chance of a probability, the streak chance that
// bends the odds after runs of equal results, the weighted pick and the
// uniform integer in a range. Every routine advances the engine it is given
// and keeps no state of its own; the order and number of draws are part of
// saved games.
#pragma once

#include <cstdint>
#include <vector>

#include "core/random_engine.h"

namespace vessik::Xorshift {

// (d1 + d2 * 2^31) / 2^62 from two steps, d being the new state >> 1.
double canonical(xorshift_t<32>& engine);
// (o1 + o2 * 2^32) / 2^64 from two draws.
double canonical(xorshift_t<64>& engine);

// True without a draw for p >= 1, false without a draw for p <= 0; else
// p > u for one uniform real u.
bool chance(xorshift_t<32>& engine, double p);
bool chance(xorshift_t<64>& engine, double p);

// Two 32-bit engines kept side by side; `second` draws from the second.
struct engine_pair_t {
    xorshift_t<32> first;
    xorshift_t<32> second;
};
bool chance_of_pair(engine_pair_t& engines, double p, bool second);

// The previous result and how many results in a row equalled it.
struct streak_state_t {
    bool last = false;
    std::int32_t streak = 0;
    bool operator==(const streak_state_t&) const = default;
};
// A chance whose probability is remapped by the banded curve; once the
// streak reaches its band's level, a run is broken without a draw.
bool streak_chance(streak_state_t& state, double p, xorshift_t<64>& engine);

template <typename Value>
struct weighted_t {
    double weight = 0.0;
    Value value{};
};
template <typename Value>
struct weighted_list_t {
    std::vector<weighted_t<Value>> entries;
    double sum = 0.0;
};

// Walks the entries with d = u * total: the first entry whose weight is at
// least the remaining d, else the last entry. An empty list gives a zero
// value without a draw.
template <typename Value>
const Value& pick_weighted(xorshift_t<64>& engine, const std::vector<weighted_t<Value>>& list,
                           double total) {
    static const Value kNone{};
    if (list.empty()) return kNone;
    double d = canonical(engine) * total;
    for (const weighted_t<Value>& entry : list) {
        if (d <= entry.weight) return entry.value;
        d -= entry.weight;
    }
    return list.back().value;
}
template <typename Value>
const Value& pick_weighted_sum(xorshift_t<64>& engine, const std::vector<weighted_t<Value>>& list) {
    double total = 0.0;
    for (const weighted_t<Value>& entry : list) total += entry.weight;
    return pick_weighted(engine, list, total);
}

// A uniform integer in [lo, hi] (both included), redrawing the biased top
// part of the engine's range.
std::int32_t pick(xorshift_t<64>& engine, std::int32_t lo, std::int32_t hi);

}  // namespace vessik::Xorshift

namespace vessik::data {

// A value of the battle configuration chosen by weight: with `flag` the 4
// pairs from id 145, else the 8 pairs from id 127, each {weight, value};
// pairs of value 0 are skipped. 0 without a draw when none is left.
std::int32_t config_weighted_pick(Xorshift::xorshift_t<64>& engine, bool flag);

}  // namespace vessik::data
