// The phases of the companions (valets) and enemies after the acting
// unit's command: a fixed schedule of passes, each picking the eligible
// units of one group, ordering them and letting them try one step each
// until one of them visibly acts, then running the reactions that action
// provoked; a pass repeats while anything happened. Units with a speed
// state get extra passes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/logic/npc_turn.h"
#include "battle/logic/turn_context.h"
#include "battle/logic/turn_services.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
namespace logic {

// One pass of the non-player phases: the step passed to each unit (4 is
// the extra-action grant) and the group (0 and 1 valets, 2 and 3 enemies;
// odd groups are the extra-action groups).
struct phase_t {
    std::int32_t step = 0;
    std::int32_t group = 0;
    bool operator==(const phase_t&) const = default;
};
inline constexpr std::array<phase_t, 11> kPhaseTable{
    {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {4, 3}, {1, 3}, {2, 3}}};
inline constexpr std::array<phase_t, 1> kValetsOnlyPhase{{{0, 0}}};

// The state of one unit turn that the phases read and write.
struct phase_context_t {
    phase_context_t(system_t& system, act::act_list_t& acts, std::shared_ptr<unit::unit_t> acting)
        : system(system), acts(acts), acting(std::move(acting)) {}
    system_t& system;
    act::act_list_t& acts;
    // The unit whose turn it is: every unit step's leader.
    std::shared_ptr<unit::unit_t> acting;
    std::shared_ptr<unit::unit_t> current_actor;
    std::shared_ptr<unit::unit_t> last_actor;
    action_slot_t action;
    // The ids of the units that took their step in this turn.
    std::set<std::uint32_t> acted_set;
    unit_snapshot_t snapshot;
    // -1: a view scan of the player is owed.
    std::int32_t view_scan_mark = 0;
    bool command_performed = false;
    // The turn runs without the acting unit's command.
    bool no_command = false;
    bool reaction_ran = false;
    // Set when the player stepped onto a trap: the phases end, the round
    // does not.
    bool stop = false;
};

// Runs the schedule; leaves it early when a battle result is recorded, the
// stop flag is set, or no enemy was granted an extra action.
void run_phases(phase_context_t& context, std::span<const phase_t> schedule);

// One step of a computer unit: makes it the current actor (or the valet
// that was waiting to enter), runs its decision, keeps the turn's books
// (acted set, controller bytes, last actor) and the view of the units it
// moved; sets the stop flag when the party moved the player onto a trap.
std::int32_t run_npc_step(phase_context_t& context, const std::shared_ptr<unit::unit_t>& unit,
                          std::int32_t mode, std::int32_t step, bool skills_allowed,
                          bool moves_allowed);

// Whether the unit's alternate speed state is positive; a negative one puts
// the unit on the slowed list.
bool split_by_speed(std::vector<std::shared_ptr<unit::unit_t>>& slowed,
                    const std::shared_ptr<unit::unit_t>& unit);

// Orders one pass's candidates: valets (groups 0 and 1) by shared cell and
// party order key, enemies (groups 2 and 3) by boss flag, size and, for
// touching units, by reach, position along their facing or nearness.
// Gone units go last. The comparisons need not be a strict weak order:
// the sort stays inside the list whatever they answer.
void order_candidates(phase_context_t& context, std::int32_t group,
                      std::vector<std::weak_ptr<unit::unit_t>>& candidates);

// How often one pair may repeat before the phases move on (a unit that
// appends orders but reports no step would repeat it for ever).
std::size_t phase_repeat_cap(const system_t& system);

// The player's view scan at its cell with its sight, inside the action
// when one is being resolved.
void scan_player_view(system_t& system, act::act_list_t& acts, const action_slot_t& action);

// The step decision the phases call; tests put a scripted one in place
// (null restores `npc_turn`).
using npc_step_fn = std::int32_t (*)(act::act_list_t&, action_slot_t&,
                                     const std::shared_ptr<unit::unit_t>&, const npc_step_args_t&);
void set_npc_step_for_testing(npc_step_fn step);

}  // namespace logic
}  // namespace vessik::battle
