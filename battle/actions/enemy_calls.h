// Enemies calling others onto the floor. Kind 13 (call_t): a hit target
// calls p0 (at most 99) units from the floor's race lottery around itself,
// each a mutant by the chance f0; p1 non-zero keeps the new units' round.
// Kind 73 (y_summon_t): the user summons p0 floor enemies in the ring of
// cells around itself, taken from the first p1 (at most 16) unit ids of the
// floor table's header row (the race lottery when they name none), at the
// user's level less the difficulty's step for the floor, each with the
// conditions p3 and p4; its evaluator wants it once per floor while the
// user is hurt (chance f0 from two thirds of its HP down, f1 below one
// third), and at once after the party called its companions.
#pragma once

#include <cstdint>

#include "battle/actions/base_call.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class call_t final : public base_call_t {
public:
    using base_call_t::base_call_t;
    // True once past the target check, whether or not a unit came.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

class y_summon_t final : public base_call_t {
public:
    using base_call_t::base_call_t;
    // Counts the summon on the expedition's record and clears its mark of
    // summoned companions; true once past the target check, whether or not
    // a unit found room.
    bool apply(act::subject_t& subject, participant_t& target) override;
};

// False on the floor set-up's quiet floor; true while the expedition's
// record says the party summoned companions since the last summon; false
// once a summon was made on this floor; otherwise by the user's share of
// its HP: never at two thirds or more, else by f0 (f1 below one third),
// drawn on the user's evaluation engine.
bool y_summon_wanted(unit::unit_t& user, const info::skillinf_t& effect);
// 0 while y_summon_wanted, else 2.
std::int32_t y_summon_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                               const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
