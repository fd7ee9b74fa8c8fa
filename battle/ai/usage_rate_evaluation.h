// The evaluator of the usage-rate effect: how eagerly a computer unit uses
// a skill, decided by the skill's "usage-rate" parameters (its hit-point
// share, its distance to the active player, the living units of its side
// and the floor's traps) and one chance draw per group of candidates.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The verdict of `effect` for `user` (`candidate` is not read):
// - a later candidate of a group (`prior` 1 or 2) repeats the first one's
//   verdict: useful after 1, forbidden after 2;
// - useful when the btParam entry of the effect's parameter at offset 32
//   (its own id when that is 0; bit 0x00800000 cleared) has no non-empty
//   "usage-rate" table;
// - forbidden when "life" is positive and the user's hit-point share is at
//   least it;
// - then, with d = "distance" at the rectangle distance to the active
//   player (index 0 without one): useful when "friendly-unit" f (at the
//   number of living units of the user's side) is positive and chance(f d)
//   succeeds, or when "trap" t (at the number of the floor's kind-4 traps)
//   is positive and chance(t d) fails; else useful when "ignited-trap" g
//   (at the number of those traps not dormant) is positive and chance(g d)
//   succeeds; else forbidden.
// Every draw of one call starts from the same copy of the user's
// controller's action engine, which the call advances one step (only calls
// that get past the table test draw).
std::int32_t usage_rate_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                 const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
