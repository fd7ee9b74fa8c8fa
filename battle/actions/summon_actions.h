// Summoning enemies during a battle. Kind 41 (e_summon_t) brings units
// around the party: p0 names the source (a unit id above 0; 0 the floor's
// race lottery; -1 the weighted list of the row's parameter table for the
// user's summon count; -2 its "deliverable" list by try), p1 the level
// (below 1: added to the floor's level) and f0 its factor, p2 the count,
// p3 the evaluator's limit, p4 the distance from the party. Kind 77
// (z_summon_t) tops the floor up to p1 ranked units of the unit p0 beside
// the party and the bosses; p2, f0 and f1 steer its evaluator.
//
// Both work on a hit target that stands and is no object. Their draws come
// from a copy of the user's computer controller's action engine; a user
// without one (a summon used by the party) keeps no summon count and draws
// from the dungeon record's summon-cell stream instead.
#pragma once

#include <cstdint>

#include "battle/actions/base_call.h"

namespace vessik::battle {
class system_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class e_summon_t final : public base_call_t {
public:
    using base_call_t::base_call_t;
    // True once past the target check and with a candidate, whether or not
    // a unit found room.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

class z_summon_t final : public base_call_t {
public:
    using base_call_t::base_call_t;
    // False when the floor already holds p1 ranked units or p0 names no
    // unit; otherwise true, whether or not a unit found room.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// The living units of rank bit 0 that are no objects.
std::int32_t count_marked_units(const system_t& system);
// Whether `user` wants more units of a kind-77 row: always below one such
// unit, never above p2, in between by the chance from f1 (at none) to f0
// (at p2), drawn on the user's evaluation engine.
bool z_summon_wanted(unit::unit_t& user, const info::skillinf_t& effect);

// 0 for p3 0x7FFFFFFF; else 2 while the battle holds more living ranked
// units that are no objects than p3, otherwise 0.
std::int32_t e_summon_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                               const info::skillinf_t& effect, std::int32_t prior);
// 0 while z_summon_wanted, else 2.
std::int32_t z_summon_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                               const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
