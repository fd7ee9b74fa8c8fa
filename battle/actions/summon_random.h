// The random source of a summon: a copy of the user's computer controller's
// action engine (the controller's own engine taking one step), or, for a
// user without a computer controller, the dungeon record's summon-cell
// stream drawn in place. Either answers uniform indexes, shuffles and
// weighted picks.
#pragma once

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "core/random_engine.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class ai_t;

// The dungeon record's summon-cell stream.
inline constexpr std::size_t kSummonCellStream = 25;

// The controller of a computer unit (made on first request); null for any
// other unit.
ai_t* computer_controller(unit::unit_t& user);

class summon_random_t {
public:
    // Takes the copy (and the controller's step) or falls back on the
    // stream.
    explicit summon_random_t(unit::unit_t& user);

    bool from_controller() const { return from_controller_; }
    // A uniform index in 0..n-1 (n at least 1).
    std::uint32_t below(std::uint32_t n);
    // Forward Fisher-Yates: entry i swaps with a uniform index in 0..i.
    template <typename It>
    void shuffle(It first, It last) {
        const auto n = std::distance(first, last);
        for (decltype(std::distance(first, last)) i = 1; i < n; ++i) {
            const auto j = static_cast<decltype(i)>(below(static_cast<std::uint32_t>(i) + 1));
            if (j != i) std::iter_swap(std::next(first, i), std::next(first, j));
        }
    }
    // One value of a weighted list by the family's walk; a zero value for
    // an empty list.
    template <typename Value>
    Value pick(const Xorshift::weighted_list_t<Value>& list) {
        if (list.entries.empty()) return Value{};
        return list_walk(list, canonical() * list.sum);
    }

private:
    double canonical();
    template <typename Value>
    static Value list_walk(const Xorshift::weighted_list_t<Value>& list, double r) {
        for (const auto& entry : list.entries) {
            if (entry.weight >= r) return entry.value;
            r -= entry.weight;
        }
        return list.entries.back().value;
    }

    bool from_controller_ = false;
    Xorshift::xorshift_t<64> copy_{};
};

}  // namespace vessik::battle::logic
