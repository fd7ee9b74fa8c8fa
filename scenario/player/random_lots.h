// Random numbers and weighted lots for the scenario scripts, drawn from the
// program's global engine. The lot table lives for the run; nothing saves
// it. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Equal bounds: 0 for 0, else a draw below |a|. Otherwise a draw from
// min(a, b) to max(a, b), both included. The range is counted in unsigned
// 32 bits, so that the widest bounds do not overflow; the whole 32-bit range
// takes a full 32-bit draw.
std::int32_t _random(std::int32_t a, std::int32_t b);

// Equal bounds: a draw in [0, 1) times a; otherwise a draw from min(a, b) up
// to max(a, b).
float _frandom(float a, float b);

// (value, weight) pairs in the order added.
std::vector<std::pair<std::int32_t, std::int32_t>>& lot_table();
void _clearlot();
void _setlot(std::int32_t value, std::int32_t weight);
// The sum of the weights, wrapping in 32 bits.
std::int32_t _totallot();
// The value of the lot drawn, -1 when the table is empty or its weights do
// not sum above 0. The table is unchanged.
std::int32_t _getlot();
// The lot at `r` (0 <= r < the total): the first entry, weights of 0 passed
// over, whose running total of weights exceeds r; -1 when none does.
std::int32_t LotAt(std::int32_t r);
