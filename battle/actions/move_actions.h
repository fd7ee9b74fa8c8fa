// The actions that move the user of a skill on the floor: a walk of
// several cells straight ahead that leaves a plan for the caller (kind 51),
// a dash ahead or backwards up to the first obstacle (kind 20), and a swap
// of places with an adjacent target (kind 49), with the swap's evaluator.
#pragma once

#include <cstdint>

#include "battle/resolver/logic_action.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// Walk: plans a move of the first integer parameter's cells along the
// user's facing, through allies that can swap with it, and leaves the plan
// on the user's record. Every unit it borrows a cell from is back on its own
// cell when the hook returns, also by an exception. True when a plan was
// left; a user holding a unit while free itself only says so.
class walk_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// Dash: runs the first integer parameter's cells along the user's facing
// (backwards, facing kept, for a negative count) and stops before an
// obstacle or the act order's stop rectangle, writing each cell it runs
// over to the system's path log; a party user then moves the units it came
// to stand on back along its way. True when there are targets.
class dash_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    bool global_before_compute(target_list_t& targets) override;
};

// The cells a swap gives the target and the user, and whether both units
// may stand there.
struct swap_plan_t {
    stratum::point_t target_cell;
    stratum::point_t user_cell;
    bool placeable = false;
};

// Swap: the user and an adjacent target trade places; the target turns
// away from the user, and a hug holding the target ends.
class swap_t final : public action_t {
public:
    using action_t::action_t;
    bool apply(act::subject_t& subject, participant_t& target) override;

    // Different units, the target no object unit, neither holding a unit
    // while free itself, their areas touching, the user one cell large.
    static bool allowed(const unit::unit_t& user, const unit::unit_t& target);
    static swap_plan_t plan(unit::unit_t& user, unit::unit_t& target);
};

// The computer's verdict on a swap: 0 when it can be made, else 2.
std::int32_t swap_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
