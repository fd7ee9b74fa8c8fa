// Values of a participant by value kind: stats, hit points, the party's
// MP, TP and DP with their maxima, and the level. Kinds 1 to 13 read the
// first participant, 14 to 26 the same values of the second; kind 27 and
// any kind not listed give the default.
#pragma once

#include <cstdint>

#include "battle/logic_action.h"

namespace vessik::battle::logic {

// 1-4 the stat (base plus bonus copy); 5 the unit's maximum HP asked now;
// 6 the copy of the maximum HP; 7, 8, 9 the party's maximum MP, TP, DP (9
// only with an active player, else 0); 10 the unit's HP within the copy,
// 0 below 1 HP; 11, 12, 13 the party's MP, TP, DP (13 only with an active
// player); 14-26 kinds 1-13 of `b` seen from `a`; 28 the unit's level.
double value_lookup(const participant_t& a, const participant_t& b, std::int32_t kind,
                    double fallback);

// The turn logic's reading of a pair: the lookup with default 0.
double pair_value(const participant_t& a, const participant_t& b, std::int32_t kind);

}  // namespace vessik::battle::logic
