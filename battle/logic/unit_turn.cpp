// The unit-turn routine, its wrappers and the driver's commands (see the
// header).
#include "battle/logic/unit_turn.h"

#include <set>

#include "battle/acts/act_orders.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/round_end_upkeep.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/turn_services.h"
#include "battle/logic/unit_step.h"
#include "battle/resolver/skill_resolver.h"
#include "battle/resolver/use_context.h"
#include "battle/system/log_sequence.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/view/logic_view_entries.h"

namespace vessik::battle::logic {
namespace {

// Byte 0x52 bit 7 of a skill: the attack strikes twice; byte 0x54 bit 7:
// it does with a passive of kind 64.
constexpr std::uint32_t kTwiceByte = 0x52 - 76;
// The subtraction turns an offset in the record into the index flag_byte takes: 0x54 is 84, less
// 76 gives 8, and 0x52 gives 6 in the same way.
constexpr std::uint32_t kTwiceWithPassiveByte = 0x54 - 76;
constexpr info::passive kTwicePassive = 64;
// The class of skills whose reactions a non-enemy user keeps after a command.
constexpr std::uint32_t kReactionClass = 0x13;

bool is_player(const unit::unit_t& unit) {
    return (unit.flags() & 0x01u) != 0;
}
bool is_enemy(const unit::unit_t& unit) {
    return (unit.flags() & 0xFF00u) != 0;
}
bool is_valet(const unit::unit_t& unit) {
    return (unit.flags() & 0x02u) != 0;
}

// The state of one unit turn: the phases' context and the turn's own flags.
struct turn_state_t : phase_context_t {
    using phase_context_t::phase_context_t;
    // Set when the move made by the command let the player pick something up. It cuts the phases
    // down to the valets' pass and keeps the round open.
    bool items_picked_up = false;
    // Shortens the schedule, and also holds back the round-end upkeep, which is why it is set
    // again when the phases stop early.
    bool skip_phases = false;
    bool driver_plan = false;
};

// The first queued reaction whose user still exists and is an enemy or
// uses a reaction-class skill, and whose target exists; it and every entry
// before it leave the queue.
void run_reactions_after_command(system_t& system, act::act_list_t& acts, turn_state_t& state) {
    // If no entry qualifies, the queue stays whole for the phases that follow.
    auto& queue = system.reaction_queue;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const reaction_t& entry = *queue[i];
        const auto user = entry.user.lock();
        if (!user || !entry.target.lock()) continue;
        // The class is the top byte of the record id: 0x13000005 >> 24 is 0x13. An entry without a
        // skill has no class, so it qualifies only through an enemy user.
        const bool reaction_class =
            entry.skill && (static_cast<std::uint32_t>(entry.skill.id()) >> 24) == kReactionClass;
        if (!is_enemy(*user) && !reaction_class) continue;
        // The entry is moved out first because the erase destroys everything up to and including
        // index i: a match at index 2 drops entries 0, 1 and 2. The reaction then runs while no
        // longer queued itself.
        std::unique_ptr<reaction_t> taken = std::move(queue[i]);
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        run_reaction(acts, *taken, true);
        if (is_enemy(*user) && user->controllers().ai) user->controllers().ai->extra_action = false;
        state.reaction_ran = true;
        return;
    }
}

// Record and flag are reset together with the kind, so a move or a stay keeps nothing of an
// earlier command. Kind 0 stands for no command.
void record_command(unit::unit_t& unit, std::uint32_t kind) {
    pc_t& pc = unit_pc_get(unit);
    pc.command_kind = kind;
    pc.command_record = info::skillinf_t();
    pc.command_flag = false;
}

// The command of a turn without a usable skill. Its false means nothing was performed, but
// unit_turn still goes on to the reactions and phases.
bool do_nothing(act::act_list_t&, action_slot_t&, bool&) {
    return false;
}

}  // namespace

void run_reaction(act::act_list_t& acts, const reaction_t& entry, bool after_command) {
    const auto user = entry.user.lock();
    const auto target = entry.target.lock();
    if (!user || !target) return;
    const info::skillinf_t skill = entry.skill ? entry.skill : user->basic_attack().skill;
    const reaction_aim_t aim = aim_reaction(*user, *target, skill, entry.forced != 0);
    if (!aim.skill) return;
    // Has to be read before place() below, which overwrites the direction it is compared with. The
    // area passed there is the unit's own, so the unit only turns.
    const bool facing_changed = aim.facing != user->direction();
    use_context_t use(aim.skill, entry.value, 0, std::weak_ptr<void>(target), entry.forced != 0);
    user->place(user->area(), aim.facing);
    // Right after a command, or for a valet or an enemy, the bonus flags are computed here, with
    // the unit already turned. A player reacting in a phase pass takes the other path, and a unit
    // of none of these kinds only turns.
    if (after_command || (!is_player(*user) && (is_valet(*user) || is_enemy(*user)))) {
        const bonus_flags_t bonus = bonus_flags_t::compute(*user, use);
        perform_skill(acts, user, use, &bonus, nullptr, facing_changed);
    } else if (is_player(*user)) {
        perform_skill_fresh(acts, user, use, nullptr, facing_changed);
    }
}

void clear_player_command(system_t& system) {
    const auto player = active_player(system);
    if (player) record_command(*player, 0);
}

turn_scope_t::turn_scope_t(system_t& system, act::act_list_t& acts) : system(system), acts(acts) {
    acts.reserve(64);
    // Has to happen before the command runs, since the command then writes its own kind into the
    // same record.
    clear_player_command(system);
}

std::span<const phase_t> turn_phases(bool driver_plan, bool skip_phases) {
    // Tested first because unit_turn sets both flags while a plan is held, and a plan must leave
    // out the valets' pass too.
    if (driver_plan) return {};
    if (skip_phases) return kValetsOnlyPhase;
    return kPhaseTable;
}

act::act_list_t unit_turn(const std::shared_ptr<unit::unit_t>& unit, const command_t& command,
                          bool valets_only, bool no_command) {
    act::act_list_t acts;
    system_t* const system_ptr = unit->system();
    // The only way out without a closing turnend_t: a unit outside a battle system gives an empty
    // list.
    if (system_ptr == nullptr) return acts;
    system_t& system = *system_ptr;
    turn_scope_t scope(system, acts);
    turn_state_t state(system, acts, unit);
    // Taken before the command, so that the comparison after it finds each unit that moved, not
    // only the acting one.
    state.snapshot = snapshot_units(system);
    state.no_command = no_command;

    const auto id = static_cast<std::uint32_t>(unit->id());
    if (command && !no_command) {
        // Reactions left from before are dropped, so those handled after the command were queued
        // during this turn.
        system.reaction_queue.clear();
        // Held until this branch ends, so it spans the command, the view update and the reactions,
        // but not the phases.
        const std::shared_ptr<treatment_record_t> treatment = enter_normal_treatment();
        state.current_actor = unit;
        bool flick = false;
        if (command(acts, state.action, flick)) {
            state.command_performed = true;
            state.last_actor = state.current_actor;
            if (flick) run_weapon_flick(acts, unit);
        }
        const moved_units_t moved = moved_units(state.snapshot, system);
        if (!moved.moved.empty()) {
            // The view changes join the action when the command filled the slot, else they go
            // straight into the list. An answer of -1 puts off a full scan until after the phases;
            // 1 lets the player pick up what lies underneath.
            const std::int32_t answer =
                state.action ? update_moved_units_view_batched(*state.action, moved.moved, true)
                             : update_moved_units_view(acts, moved.moved, true);
            if (answer == -1) state.view_scan_mark = -1;
            if (answer == 1) {
                if (const auto player = active_player(system))
                    state.items_picked_up = pick_up_under_player(acts, *player);
            }
        }
        run_reactions_after_command(system, acts, state);
        state.acted_set.insert(id);
    } else {
        state.acted_set.insert(id);
        // An empty command without no_command also comes here, and the player's turn then still
        // counts as done.
        if (no_command) scope.player_turn_done = false;
    }

    // A pickup holds the round open, whereas valets_only by itself shortens the phases and leaves
    // round_done as it is.
    if (state.items_picked_up) scope.round_done = false;
    state.skip_phases = state.items_picked_up || valets_only;
    if (system.driver_has_plan()) {
        state.skip_phases = true;
        state.driver_plan = true;
        scope.player_turn_done = false;
        scope.round_done = false;
    }

    run_phases(state, turn_phases(state.driver_plan, state.skip_phases));
    if (state.stop) {
        scope.round_done = false;
        state.skip_phases = true;
    }

    // The mark is cleared after the scan, so a -1 found after the upkeep can only come from the
    // upkeep.
    if (state.view_scan_mark == -1) {
        scan_player_view(system, acts, state.action);
        state.view_scan_mark = 0;
    }
    if (!state.skip_phases && !system.floor_state.stw) round_end_upkeep(state);
    if (state.view_scan_mark == -1) {
        // Upkeep created units: the end-of-turn scan.
        scan_player_view(system, acts, state.action);
        state.view_scan_mark = 0;
    }

    // The counters move separately. If the phases do not stop early, an ordinary turn raises both,
    // one with a pickup only the first, one with no_command only the second, and one under a
    // driver plan neither.
    if (scope.player_turn_done) ++system.turn.first_counter;
    if (scope.round_done) {
        ++system.turn.second_counter;
        clear_player_command(system);
    }
    auto end = std::make_shared<act::turnend_t>();
    end->flag = scope.player_turn_done;
    end->reset_step_rhythm = scope.round_done;
    acts.push_back(std::move(end));
    return acts;
}

act::act_list_t unit_turn_with_skill(const std::shared_ptr<unit::unit_t>& unit, bool valets_only,
                                     use_context_t& use) {
    advance_log_sequence();
    const info::skillinf_t& skill = use.second_skill ? use.second_skill : use.skill;
    if (!skill) return unit_turn(unit, do_nothing, valets_only, false);
    // The first flag is enough by itself; the second counts only for a unit that has the passive.
    const bool twice =
        (skill.flag_byte(kTwiceByte) & 0x80u) != 0 ||
        ((skill.flag_byte(kTwiceWithPassiveByte) & 0x80u) != 0 && unit->has_passive(kTwicePassive));
    advance_log_sequence();
    if (twice) {
        return unit_turn(
            unit,
            [&unit, &use](act::act_list_t& acts, action_slot_t&, bool& flick) {
                // The references hold because unit_turn calls the command before it returns. The
                // closures of move_command and stay_command outlive their makers and therefore
                // copy the unit pointer.
                return player_attack_command(acts, unit, use, flick);
            },
            valets_only, false);
    }
    return unit_turn(
        unit,
        [&unit, &use](act::act_list_t& acts, action_slot_t&, bool& flick) {
            return player_skill_command(acts, unit, use, flick);
        },
        valets_only, false);
}

act::act_list_t unit_turn_basic_attack(const std::shared_ptr<unit::unit_t>& unit,
                                       bool valets_only) {
    advance_log_sequence();
    const info::skillinf_t skill = unit->basic_attack().skill;
    if (!skill) return unit_turn(unit, do_nothing, valets_only, false);
    use_context_t use(skill, 0, 0, std::weak_ptr<void>(), false);
    return unit_turn_with_skill(unit, valets_only, use);
}

command_t move_command(const std::shared_ptr<unit::unit_t>& unit, std::int32_t direction) {
    return [unit, direction](act::act_list_t& acts, action_slot_t&, bool&) {
        record_command(*unit, kMoveCommand);
        // Direction 8 passes this test but lies outside 0 to 7, so unless a passive turns it, the
        // order leads to the cell the unit is on. From 9 up only the command is recorded.
        if (direction <= 8) step_unit(acts, *unit, 0, 0, direction, false);
        return false;
    };
}

command_t stay_command(const std::shared_ptr<unit::unit_t>& unit, std::int32_t direction) {
    return [unit, direction](act::act_list_t& acts, action_slot_t&, bool&) {
        record_command(*unit, kStayCommand);
        auto still = std::make_shared<act::still_t>();
        still->unit = static_cast<gameid::UNIT_ID>(unit->id());
        // The direction goes into the order alone; the unit's own facing is not changed here.
        still->facing = direction;
        acts.push_back(std::move(still));
        return false;
    };
}

}  // namespace vessik::battle::logic
