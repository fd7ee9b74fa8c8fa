// The executors: each runs one turn of the battle logic for the player's
// command, plays the act list through act::play_orders, records the command in
// the driver and consumes the step's input. From then on the interface's
// command chains run, so the driver waits until they are done.
//
// These are the least executors over the landed turn logic: steps, stays and
// the basic attack, the queued follow-ups and scheduled skills. The use
// executor that starts a target choice and the equipment executors come with
// the turn execution.
#pragma once

#include <cstdint>

#include "battle/driver/battle_main.h"

namespace vessik::battle {

// The player steps in `direction` (the logic's move command). True when
// there was a player to step.
bool move_executor(main_t& driver, const inputter::state_t& state, std::int32_t direction);
// The player's basic attack in its facing.
bool attack_executor(main_t& driver, const inputter::state_t& state);
// The follow-up skills queued on the system, as the active player's uses.
bool follow_up_executor(main_t& driver, const inputter::state_t& state);
// The first scheduled skill that has a skill; false when none ran.
bool scheduled_use_executor(main_t& driver, const inputter::state_t& state);

// The active player's use of skill `use_id` with the two context values, as
// its turn. False without a player or a skill of that id.
bool use_executor(main_t& driver, const inputter::state_t& state, std::int32_t use_id,
                  std::int32_t param_a, std::int32_t param_b);
// The uses the scripts queued on the system, all in one turn of the active
// player, emptying the queue. False without a player.
bool scripted_use_executor(main_t& driver, const inputter::state_t& state);

// Performs a movement command: a step in a direction; act (turning first
// to a given direction) or confirm as the basic attack. True when handled.
bool movement_dispatcher(main_t& driver, const inputter::state_t& state, movement_t command);

// Turns the player to `direction` on screen when it differs from its
// facing. False without a player or when nothing changed.
bool turn_player(main_t& driver, std::int32_t direction);

}  // namespace vessik::battle
