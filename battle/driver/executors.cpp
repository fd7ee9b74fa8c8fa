// The executors over the turn logic.
#include "battle/driver/executors.h"

#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "audio_input/sound_by_name.h"
#include "battle/acts/act_builder.h"
#include "battle/driver/driver_clock.h"
#include "battle/driver/end_of_move.h"
#include "battle/io/skill_uses.h"
#include "battle/logic/player_upkeep.h"
#include "battle/logic/queued_uses.h"
#include "battle/logic/skill_use.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle {
namespace {

// Skill record bytes, counted from the flag bytes at 76: byte 87 bit 1
// marks a use that costs no turn, byte 77 bit 5 one that always leaves a
// plan behind.
constexpr std::uint32_t kFreeUseByte = 87 - 76;
constexpr std::uint8_t kFreeUse = 0x02;
constexpr std::uint32_t kPlanByte = 77 - 76;
constexpr std::uint8_t kAlwaysPlans = 0x20;
// How long the frame runs in sub-steps after a turn so that its
// presentation starts at once.
constexpr double kTurnBoost = 0.1;

void append(act::act_list_t& to, act::act_list_t&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Ends the command: the frame's command is used up and a new one counts
// from 0.
void finish_command(main_t& driver, const inputter::state_t& state) {
    driver.consume_input(state, false);
    driver.command_count = 0;
}

// Plays what a turn produced and records it; the passed turn leaves the
// frame's command alone.
void finish_turn(main_t& driver, const inputter::state_t* state, const act::act_list_t& acts,
                 std::int32_t kind) {
    act::play_orders(driver.system().ui(), acts);
    driver.last_command = kind;
    driver.after_move_phase = kAfterMoveCollect;
    if (state != nullptr) finish_command(driver, *state);
    driver.system().boost_advance(kTurnBoost);
}

// A unit's turn played by the player's command (or passed): the turn is
// marked played, which the step loop's automatic save waits for, then
// played and recorded.
void finish_played_turn(main_t& driver, const inputter::state_t* state, const act::act_list_t& acts,
                        std::int32_t kind) {
    auto_save(false);
    finish_turn(driver, state, acts, kind);
}

// The shared start of every turn: the menu key is free again and the
// change tracking starts afresh.
void begin_turn(main_t& driver) {
    driver.menu_hold = false;
    logic::begin_fresh_action(driver.system());
}

void play_step(main_t& driver, const std::shared_ptr<unit::unit_t>& unit, bool quick,
               const inputter::state_t& state, std::int32_t direction) {
    begin_turn(driver);
    const act::act_list_t acts =
        logic::unit_turn(unit, logic::move_command(unit, direction), quick, false);
    finish_played_turn(driver, &state, acts, kCommandStep);
}

void play_stay(main_t& driver, const std::shared_ptr<unit::unit_t>& unit, bool quick,
               const inputter::state_t& state, std::int32_t direction) {
    begin_turn(driver);
    const act::act_list_t acts =
        logic::unit_turn(unit, logic::stay_command(unit, direction), quick, false);
    finish_played_turn(driver, &state, acts, kCommandStay);
}

void play_attack(main_t& driver, const std::shared_ptr<unit::unit_t>& unit, bool quick,
                 const inputter::state_t& state) {
    begin_turn(driver);
    const act::act_list_t acts = logic::unit_turn_basic_attack(unit, quick);
    finish_played_turn(driver, &state, acts, kCommandAttack);
}

// The use as the user's turn; run_use starts it afresh itself and hands
// the user's quick-step toggle on.
void play_use_turn(main_t& driver, const std::shared_ptr<unit::unit_t>& unit,
                   const inputter::state_t& state, use_context_t& use) {
    driver.menu_hold = false;
    const act::act_list_t acts = logic::run_use(unit, use);
    finish_played_turn(driver, &state, acts, kCommandUse);
}

// A step the player may not take: the notice (the bound condition has its
// own text) kept as the driver's window, and "se001".
void refuse_step(main_t& driver, const unit::unit_t& player) {
    const std::string line = data::text_table().plain(step_refusal_text(player)).to_text().c_str();
    driver.open_window_quiet(driver.system().ui().notice_msgbox(line, {}, 0.0f));
}

// Whether the player may take a step. Least body: a unit that can act and
// is not bound; the hold and the other reasons that let a unit act but not
// move come with the movement rules of the units.
bool can_move(const unit::unit_t& unit) {
    return unit.inactive_reason() == 0 && unit.hug_state() != 1 &&
           !unit.has_passive_id(kBoundCondition);
}

// A combination skill (0x14xxxxxx) used by player character 10 or 20 names
// the other one as its partner when the party has at least two player
// characters; a partner already named stays. The context keeps the partner
// in `aux0`, the field that belongs to the use executor.
void name_combination_partner(const unit::unit_t& user, use_context_t& use) {
    constexpr std::uint32_t kCombinationMask = 0xFF000000u;
    constexpr std::uint32_t kCombinationSkills = 0x14000000u;
    if (!use.skill || use.aux0 != 0) return;
    if ((static_cast<std::uint32_t>(use.skill.id()) & kCombinationMask) != kCombinationSkills)
        return;
    if (data::exist_section().size() < 2) return;
    const std::int32_t character = user.base_record().id();
    use.aux0 = character == 10 ? 20 : character == 20 ? 10 : 0;
}

}  // namespace

std::int32_t step_refusal_text(const unit::unit_t& player) {
    return player.has_passive_id(kBoundCondition) ? kBoundStepText : kCannotStepText;
}

bool execute_command(main_t& driver, const inputter::state_t& state, command_record_t command) {
    driver.menu_hold = false;
    const auto player = active_player(driver.system());
    if (!player) return false;
    const bool quick = player->extra_turn_toggle();
    switch (command.kind) {
        case 1:
            if (!can_move(*player)) {
                refuse_step(driver, *player);
                return false;
            }
            driver.last_input_time = driver_clock();
            driver.pending_input.reset();
            // Least: the screen actors take no step token yet, so none is
            // made or handed to them before the step.
            play_step(driver, player, quick, state, command.argument);
            break;
        case 2:
            play_stay(driver, player, quick, state, command.argument);
            break;
        case 3:
            if (!player->can_act()) return false;
            play_attack(driver, player, quick, state);
            break;
        default:
            return false;
    }
    driver.command_executed = true;
    return true;
}

void perform_use(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                 const inputter::state_t& state, use_context_t& use) {
    if (!user) return;
    name_combination_partner(*user, use);
    const bool free_use =
        use.skill && (use.skill.flag_byte(kFreeUseByte) & kFreeUse) != 0 && !use.item;
    if (!free_use) {
        play_use_turn(driver, user, state, use);
        return;
    }
    const stratum::point_t before{user->area().x0, user->area().y0};
    act::act_list_t acts;
    std::unique_ptr<plan_t> plan;
    logic::perform_skill_fresh(acts, user, use, nullptr, false, &plan);
    // A use that did nothing leaves no trace, not even its plan.
    if (acts.empty()) return;
    auto_save(true, true);
    act::play_orders(driver.system().ui(), acts);
    driver.last_command = kCommandUse;
    driver.after_move_phase = kAfterMoveCollect;
    finish_command(driver, state);
    if (!plan && (use.skill.flag_byte(kPlanByte) & kAlwaysPlans) != 0)
        plan = std::make_unique<plan_t>(plan_t{0, 1, before, {}});
    if (plan) {
        driver.set_plan(std::move(plan));
    } else if (user->inactive_reason() != 0) {
        // The free use cost the blocked user its turn after all.
        ++driver.system().turn.first_counter;
    }
}

void run_follow_ups(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                    const inputter::state_t& state) {
    driver.menu_hold = false;
    const act::act_list_t acts = logic::run_follow_ups(driver.system(), user);
    driver.system().follow_up_queue.clear();
    finish_turn(driver, &state, acts, kCommandUse);
}

void start_targeted_use(main_t& driver, const std::shared_ptr<unit::unit_t>& user,
                        bool /*controller_flag*/, const inputter::state_t& state,
                        use_context_t& use) {
    perform_use(driver, user, state, use);
}

bool use_skill_shortcut(main_t& driver, const inputter::state_t& state, std::int32_t skill_id) {
    driver.menu_hold = false;
    const info::skillinf_t skill = info::skillinf_by_id(skill_id);
    if (!io_ops::can_use_skill(driver.system(), skill)) {
        PlaySoundByName("se003", 1.0f, 0.0f);
        return false;
    }
    io_ops::use_skill_or_attack(driver.system(), driver, skill, state);
    driver.command_executed = true;
    return true;
}

void face_direction(main_t& driver, face_request_t request) {
    driver.last_input_time = driver_clock();
    driver.pending_input.reset();
    if (active_player(driver.system())) {
        turn_player(driver, static_cast<std::int32_t>(request.direction));
        if (request.reset_target) driver.facing_target = kNoFacingTarget;
    }
    driver.pointer_copy = driver.focus.cell;
}

void pass_turn(main_t& driver, const std::shared_ptr<unit::unit_t>& unit, bool quick,
               bool turn_start) {
    if (!unit) return;
    begin_turn(driver);
    act::act_list_t acts = logic::pass_player_turn(driver.system());
    append(acts, logic::unit_turn(unit, {}, quick, turn_start));
    // The scene core advances its nodes every step whatever the driver
    // does, so a passed turn has no core to wake.
    finish_played_turn(driver, nullptr, acts, kCommandPassed);
}

bool movement_dispatcher(main_t& driver, const inputter::state_t& state, movement_t command) {
    switch (command.kind) {
        case 1:
            return execute_command(driver, state, {1, command.value});
        case 2:
            if (command.value >= 0)
                face_direction(driver, {static_cast<std::uint32_t>(command.value), false});
            return execute_command(driver, state, {3, 8});
        case 3:
            return execute_command(driver, state, {3, 8});
        default:
            return false;
    }
}

bool turn_player(main_t& driver, std::int32_t direction) {
    const auto player = active_player(driver.system());
    if (!player || direction < 0 || direction > 7 || player->direction() == direction) return false;
    player->place(player->area(), direction);
    Interface::interface_t& ui = driver.system().ui();
    ui.push_after_actor(ui.orient_actor(player->id(), direction, false, true), player->id());
    refresh_facing_guide(driver);
    return true;
}

bool follow_up_executor(main_t& driver, const inputter::state_t& state) {
    const auto player = active_player(driver.system());
    if (!player) return false;
    run_follow_ups(driver, player, state);
    return true;
}

bool scheduled_use_executor(main_t& driver, const inputter::state_t& state) {
    act::act_list_t acts;
    if (!logic::run_scheduled_skill(driver.system(), acts)) return false;
    driver.menu_hold = false;
    act::play_orders(driver.system().ui(), acts);
    driver.last_command = kCommandUse;
    driver.after_move_phase = kAfterMoveCollect;
    finish_command(driver, state);
    return true;
}

bool use_executor(main_t& driver, const inputter::state_t& state, std::int32_t use_id,
                  std::int32_t param_a, std::int32_t param_b) {
    const auto player = active_player(driver.system());
    const info::skillinf_t skill = info::skillinf_by_id(use_id);
    if (!player || !skill) return false;
    use_context_t use(skill, 0, 0, {}, false);
    use.param_a = param_a;
    use.param_b = param_b;
    perform_use(driver, player, state, use);
    return true;
}

bool scripted_use_executor(main_t& driver, const inputter::state_t& state) {
    const auto player = active_player(driver.system());
    if (!player) return false;
    std::deque<scripted_use_t> queue = std::move(driver_requests(driver.system()).scripted_uses);
    driver_requests(driver.system()).scripted_uses.clear();
    act::act_list_t acts;
    for (const scripted_use_t& queued : queue) {
        const info::skillinf_t skill = info::skillinf_by_id(queued.use_id);
        if (!skill) continue;
        use_context_t use(skill, 0, 0, {}, queued.flag);
        append(acts, logic::run_use(player, use));
    }
    auto_save(true);
    finish_turn(driver, &state, acts, kCommandUse);
    return true;
}

}  // namespace vessik::battle
