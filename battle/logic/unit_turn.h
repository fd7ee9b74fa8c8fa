// One turn of the battle in a single call: the acting unit's command, the
// reactions it provoked, the phases of the companions and the enemies, the
// upkeep at the end of a round, and the closing `turnend_t`. Nothing is
// shown while it runs; the battle driver plays the returned list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "battle/acts/act_order.h"
#include "battle/logic/npc_phases.h"
#include "battle/logic/turn_context.h"
#include "battle/resolver/reaction.h"

namespace vessik::battle {
class system_t;
struct use_context_t;
namespace unit {
class unit_t;
}
namespace logic {

// A command: appends the unit's action to the list, may fill the action
// slot and set the weapon-flick value; true when it counts as the unit
// acting (a skill use), false for a plain move or a stay.
using command_t = std::function<bool(act::act_list_t&, action_slot_t&, bool& flick)>;

// Opened first in every unit turn: reserves the act list and clears the
// active player's command record; both turn-end flags start true.
struct turn_scope_t {
    turn_scope_t(system_t& system, act::act_list_t& acts);
    system_t& system;
    act::act_list_t& acts;
    bool player_turn_done = true;
    bool round_done = true;
};

// Clears the command the active player recorded (kind, record, flag).
void clear_player_command(system_t& system);

// The schedule of a turn: none while the driver holds a plan, only the
// valets' step-0 pass when the phases are skipped, else the full table.
std::span<const phase_t> turn_phases(bool driver_plan, bool skip_phases);

// Runs a queued reaction whose user and target still exist: right after
// the acting unit's command (`after_command`), or in a phase pass.
void run_reaction(act::act_list_t& acts, const reaction_t& entry, bool after_command);

// The command kinds a player's move and stay record.
inline constexpr std::uint32_t kMoveCommand = 0x10000081;
inline constexpr std::uint32_t kStayCommand = 0x10000082;

// `valets_only` keeps only the valets' step-0 pass; `no_command` does not
// call the command and keeps the player's turn open.
act::act_list_t unit_turn(const std::shared_ptr<unit::unit_t>& unit, const command_t& command,
                          bool valets_only, bool no_command);
// A turn of the use in `use` (its second record when present): an attack
// that may strike twice goes through the attack command, else the skill
// command; without any record the unit does nothing.
act::act_list_t unit_turn_with_skill(const std::shared_ptr<unit::unit_t>& unit, bool valets_only,
                                     use_context_t& use);
// A turn of the unit's basic attack.
act::act_list_t unit_turn_basic_attack(const std::shared_ptr<unit::unit_t>& unit, bool valets_only);

// The driver's move command: records a move and, for a direction of at
// most 8, steps the unit; never counts as acting.
command_t move_command(const std::shared_ptr<unit::unit_t>& unit, std::int32_t direction);
// The driver's stay command: records a stay and appends a `still_t`.
command_t stay_command(const std::shared_ptr<unit::unit_t>& unit, std::int32_t direction);

}  // namespace logic
}  // namespace vessik::battle
