// The executors: each turns one decided command of the player (a step, a
// stay, the basic attack, a skill or item use, a skill by shortcut, the
// queued follow-ups, a passed turn) into one turn of the battle logic, plays
// the act list through act::play_orders and records the turn in the driver
// (`last_command`, `after_move_phase` back to 0). From then on the
// interface's command chains run, so the driver waits until they are done.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/driver/battle_main.h"

namespace vessik::battle {

struct use_context_t;
namespace unit {
class unit_t;
}

// A decided command: kind 1 a step, 2 a stay, 3 the basic attack; the
// argument is a direction 0..7 clockwise from north, 8 none.
inline constexpr std::int32_t kNoCommandDirection = 8;
struct command_record_t {
    std::int32_t kind = 0;
    std::int32_t argument = kNoCommandDirection;
};

// The texts of a step the player may not take: any reason, and the
// condition with passive id kBoundCondition.
inline constexpr std::int32_t kCannotStepText = 137;
inline constexpr std::int32_t kBoundStepText = 138;
inline constexpr std::int32_t kBoundCondition = 0x24000007;

// The notice of a step the player may not take.
std::int32_t step_refusal_text(const unit::unit_t& player);

// Carries out `command` for the active player. False, with nothing
// changed, without a player, for a step the player may not take (a notice
// and "se001"), for an attack the player cannot make, and for other kinds.
bool execute_command(main_t& driver, const inputter::state_t& state, command_record_t command);

// A use of `user`'s: a free use (no item, skill byte 87 bit 1) resolves at
// once and keeps the walking plan it made; any other use is the user's turn.
// A combination skill (0x14xxxxxx) used by player character 10 or 20
// names the other as its partner (the context's `aux0`) while the party
// has two player characters.
void perform_use(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                 const inputter::state_t& state, use_context_t& use);
// The system's follow-up queue as `user`'s uses: all entries resolve at
// once but the last, which is `user`'s turn. The queue is always emptied.
void run_follow_ups(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                    const inputter::state_t& state);
// A use whose target the player is to pick on the floor, with the player
// controller's option flag read by the caller. Least body: the driver has
// no target choice on the floor yet, so the use goes to perform_use and
// takes the target its own area finds; the flag is not used until then.
void start_targeted_use(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                        bool controller_flag, const inputter::state_t& state, use_context_t& use);
// The active player's use of skill `skill_id` chosen by its shortcut, as
// the menus use a skill (the basic attack goes to the attack). False, with
// "se003", without a player, for an id the skill table lacks or a skill
// that cannot be used now.
bool use_skill_shortcut(main_t& driver, const inputter::state_t& state, std::int32_t skill_id);

// A facing request: the direction, and whether the facing target ends.
struct face_request_t {
    std::uint32_t direction = 0;
    bool reset_target = false;
};
// Turns the active player to the request's direction when it differs from
// its facing; copies the pointer's cell in every case.
void face_direction(main_t& driver, face_request_t request);

// The unit's turn passes without a command: the player's upkeep, then the
// turn of the others. `turn_start` keeps the player's turn counter where it
// is (the turn it passes was already counted).
void pass_turn(main_t& driver, const std::shared_ptr<unit::unit_t>& unit, bool quick,
               bool turn_start);

// Performs a movement command: a step in a direction; act (turning first
// to a given direction) or confirm as the basic attack. True when handled.
bool movement_dispatcher(main_t& driver, const inputter::state_t& state, movement_t command);

// Turns the player to `direction` on screen when it differs from its
// facing. False without a player or when nothing changed.
bool turn_player(main_t& driver, std::int32_t direction);

// The queued requests the step loop works off, each as the active
// player's use through perform_use.
bool follow_up_executor(main_t& driver, const inputter::state_t& state);
// The first scheduled skill that has a skill; false when none ran.
bool scheduled_use_executor(main_t& driver, const inputter::state_t& state);
// The active player's use of skill `use_id` with the two context values.
// False without a player or a skill of that id.
bool use_executor(main_t& driver, const inputter::state_t& state, std::int32_t use_id,
                  std::int32_t param_a, std::int32_t param_b);
// The uses the scripts queued on the system, all in one turn of the active
// player, emptying the queue. False without a player.
bool scripted_use_executor(main_t& driver, const inputter::state_t& state);

}  // namespace vessik::battle
