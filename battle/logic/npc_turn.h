// The step of a computer-controlled unit in the non-player phases: the
// dispatch by unit kind, and the enemy's decision (a back step against a
// touching attacker, a skill of the AI choice, then movement: pursuit,
// side steps, withdrawal, corridor walks and room patrols). The routines
// show nothing themselves; every effect reaches the screen through the
// orders the operations they call append. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/acts/act_order.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/turn_context.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Step results: 0 nothing was done; below 0 the unit moved (or its mover
// chose to keep its place); above 0 the result of the skill use.
inline constexpr std::int32_t kStepNothing = 0;
inline constexpr std::int32_t kStepMoved = -1;

// What one non-player step receives besides the act list and action slot.
// `mode` 2 in the extra-action groups, else 1 while the unit's alternate
// speed state is not 0, else 0; `step` 1 or 2 for enemies, 1 to 3 for
// valets; `moves_allowed` false for the trigger-queue steps;
// `after_reaction` is read by the valets only.
struct npc_step_args_t {
    std::int32_t mode = 0;
    std::shared_ptr<unit::unit_t> leader;
    std::int32_t step = 1;
    bool skills_allowed = true;
    bool moves_allowed = true;
    bool after_reaction = false;
};

// Hands the step to the decision of the unit's kind: an enemy's
// enemy_turn (after which, when it did something, both its step strategies
// age their pending unit), a valet's valet_turn; 0 for any other unit.
std::int32_t npc_turn(act::act_list_t& acts, action_slot_t& slot,
                      const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args);

// How far a computer unit perceives: {0, bounded} with a passive of kind
// 29, else the configuration's value 95 (2 when absent), read once per unit
// and kept in it.
reach_t perception_reach(unit::unit_t& unit);

// The enemy's decision for one step.
std::int32_t enemy_turn(act::act_list_t& acts, action_slot_t& slot,
                        const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args);

}  // namespace vessik::battle::logic
