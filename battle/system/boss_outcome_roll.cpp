// The boss's weighted roll with its history.
#include "battle/system/boss_outcome_roll.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/band_ratio.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {
namespace {

// Picks one value by weight and corrects the pick by the history of earlier ones. The outcomes are
// filtered, sorted and walked once; the share of the picked weight in the total then decides
// whether the pick stands, is walked again without its value, or gives way to the last value. Each
// of these results is recorded, as the next roll reads the streak and counts.
double total_weight(const std::vector<roll_outcome_t>& outcomes) {
    double total = 0.0;
    for (const roll_outcome_t& outcome : outcomes) total += outcome.weight;
    return total;
}

// x = u * (the largest double below the total); the first outcome whose
// weight x falls below wins, else the last.
const roll_outcome_t& walk(const std::vector<roll_outcome_t>& outcomes, double total,
                           engine64_t& draws) {
    // With weights 50, 30 and 20 and u = 0.6, x is about 60: not below 50, so 10 remains, which is
    // below 30 and picks the second.
    const double top = std::nextafter(total, -std::numeric_limits<double>::infinity());
    double x = Xorshift::canonical(draws) * top;
    for (const roll_outcome_t& outcome : outcomes) {
        if (x < outcome.weight) return outcome;
        x -= outcome.weight;
    }
    return outcomes.back();
}

std::uint8_t recorded(roll_history_t& history, std::uint8_t value) {
    history.record(value);
    return value;
}

}  // namespace

void roll_history_t::record(std::uint8_t value) {
    ++counter;
    seen[value] = counter;
    if (value == last) {
        ++streak;
    } else {
        last = value;
        streak = 1;
    }
}

std::uint8_t boss_outcome_roll(roll_history_t& history, engine64_t& engine,
                               std::vector<roll_outcome_t> outcomes, std::uint8_t fallback) {
    // The negated comparison drops NaN weights too.
    std::erase_if(outcomes, [](const roll_outcome_t& outcome) { return !(outcome.weight > 0.0); });
    if (outcomes.empty()) return fallback;
    if (outcomes.size() == 1) return recorded(history, outcomes.front().value);

    engine64_t draws = engine;
    engine.next();
    // Heaviest first, ties by the higher value, so the caller's order does not affect the pick.
    std::stable_sort(outcomes.begin(), outcomes.end(),
                     [](const roll_outcome_t& a, const roll_outcome_t& b) {
                         if (a.weight != b.weight) return a.weight > b.weight;
                         return a.value > b.value;
                     });
    const double total = total_weight(outcomes);
    const roll_outcome_t& picked = walk(outcomes, total, draws);
    // Value and share are copied out because the erase below moves the elements that the reference
    // points into.
    const std::uint8_t v = picked.value;
    const double p = picked.weight / total;

    // A streak of 0 means nothing is recorded yet, so the initial last value of 0 must not count
    // as a pick.
    if (history.streak == 0 || p == 0.5) return recorded(history, v);
    if (p < 0.5) {
        double banded = p;
        if (v != history.last || !core::band_ratio(banded, history.streak))
            return recorded(history, v);
        std::erase_if(outcomes, [v](const roll_outcome_t& outcome) { return outcome.value == v; });
        if (outcomes.empty()) return recorded(history, v);
        return recorded(history, walk(outcomes, total_weight(outcomes), draws).value);
    }
    if (v == history.last) return recorded(history, v);
    std::int32_t age = std::numeric_limits<std::int32_t>::max();
    for (const auto& [value, at] : history.seen)
        if (value != v) age = std::min(age, history.counter - at);
    double banded = p;
    if (core::band_ratio(banded, age)) return recorded(history, history.last);
    return recorded(history, v);
}

}  // namespace vessik::battle::logic
