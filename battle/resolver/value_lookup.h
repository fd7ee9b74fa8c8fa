// Values of a participant by value kind: stats, hit points, the party's
// MP, TP and DP with their maxima, and the level. Kinds 1 to 13 read the
// first participant (the party's values for 7 to 9 and 11 to 13); kinds
// 14 to 26 are kinds 1 to 13 with the two participants exchanged; kind 27
// and any kind not listed give the default.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

// 1-4 stat 1-4 (the base plus bonus copied into `a`); 5 the maximum HP of
// a's unit asked now; 6 a's copy of that maximum; 7, 8, 9 the party's
// maximum MP, TP and DP; 10 the HP of a's unit within the copy, 0 below
// 1 HP; 11, 12, 13 the party's MP, TP and DP; 28 the level of a's unit.
// Kinds 9 and 13 read 0 while the battle has no active player.
double value_lookup(const participant_t& a, const participant_t& b, std::int32_t kind,
                    double fallback);

// The turn logic's reading of a pair: the lookup with default 0.
double pair_value(const participant_t& a, const participant_t& b, std::int32_t kind);

}  // namespace vessik::battle::logic
