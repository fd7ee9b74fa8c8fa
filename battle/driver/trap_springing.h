// Springing a trap, zone or exit under the player: whether it fires at all
// (a floor-wide suspension, the avoidance roll, a protective item), its
// presentation (motion, voices, the record's singly presentation, removal or
// reveal) and its effect (the trap's skill on the player, the floor exit).
#pragma once

#include <cstdint>

#include "battle/driver/floor_interaction.h"
#include "battle/system/seeding.h"

namespace vessik::battle {

class main_t;
class system_t;
namespace unit {
class ltrap_t;
class player_unit_t;
}  // namespace unit

// `passed_over`: the player crossed the cell without stopping.
floor_interaction_t spring_trap(main_t& driver, unit::ltrap_t& trap, unit::player_unit_t& player,
                                step_context_t& context, bool passed_over);

// The trap's skill (its own id in the skill table) on the player, its orders
// played after the step's messages. 0 when the id names no skill; negative
// when the player was moved.
std::int32_t run_trap_skill(main_t& driver, unit::ltrap_t& trap, unit::player_unit_t& player,
                            step_context_t& context, bool triggered);

// The sum of amount x coefficient (the passive record's real at offset 32)
// over the kind-13 passives of the player and of every live companion.
double trap_modifier(system_t& system, const unit::player_unit_t& player);

// Whether a stopped-on avoidable trap fires: avoided with the configured
// chance p (battle configuration real 30), then a positive modifier `s`
// draws an avoided trap back in with chance s, a negative one gives a second
// chance -s to avoid it. Each draw is taken from `engine`.
bool trap_fires(engine64_t& engine, double p, double s);

}  // namespace vessik::battle
