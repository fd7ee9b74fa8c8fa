// The boss's roll among weighted outcomes, with a short history kept in its
// AI controller so that an unlikely outcome does not come up too often in a
// row. The skill choice rolls a boss's skill rates through it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "battle/system/seeding.h"

namespace vessik::battle::logic {

// What a boss's controller remembers of its rolls (never saved).
struct roll_history_t {
    // The value of the latest pick and how many picks in a row gave it.
    std::uint8_t last = 0;
    std::int32_t streak = 0;
    // The number of recorded picks, and for each value the count at its
    // latest pick.
    std::int32_t counter = 0;
    std::map<std::uint8_t, std::int32_t> seen;

    void record(std::uint8_t value);
};

struct roll_outcome_t {
    double weight = 0.0;
    std::uint8_t value = 0;
};

// Picks one value of `outcomes` by weight (weights of 0 or less take no
// part) and records it. No positive weight: `fallback`, unrecorded and
// without a draw; one: its value without a draw. Otherwise every draw
// comes from a copy of `engine`, and `engine` itself advances exactly one
// step. A value picked again while its streak has reached its band's
// level (core::band_ratio) is picked anew among the other values; a likely
// value picked against an unlikely run is turned back to the last value
// when that run is recent enough.
std::uint8_t boss_outcome_roll(roll_history_t& history, engine64_t& engine,
                               std::vector<roll_outcome_t> outcomes, std::uint8_t fallback);

}  // namespace vessik::battle::logic
