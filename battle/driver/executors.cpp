// The least executors over the landed turn logic.
#include "battle/driver/executors.h"

#include <deque>
#include <iterator>
#include <utility>

#include "battle/acts/act_builder.h"
#include "battle/logic/queued_uses.h"
#include "battle/logic/unit_turn.h"
#include "battle/resolver/use_context.h"
#include "battle/system/auto_save.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/master_tables.h"

namespace vessik::battle {
namespace {

// Plays what a turn produced, records the command and lets the frame run in
// sub-steps for a moment so that the presentation starts at once.
void finish_turn(main_t& driver, const inputter::state_t& state, const act::act_list_t& acts,
                 std::int32_t kind, bool boost) {
    act::play_orders(driver.system().ui(), acts);
    driver.command_done(kind);
    driver.consume_input(state, false);
    if (boost) driver.system().boost_advance(0.1);
}

}  // namespace

bool move_executor(main_t& driver, const inputter::state_t& state, std::int32_t direction) {
    const auto player = active_player(driver.system());
    if (!player) return false;
    const act::act_list_t acts =
        logic::unit_turn(player, logic::move_command(player, direction), false, false);
    finish_turn(driver, state, acts, kCommandStep, true);
    return true;
}

bool attack_executor(main_t& driver, const inputter::state_t& state) {
    const auto player = active_player(driver.system());
    if (!player) return false;
    const act::act_list_t acts = logic::unit_turn_basic_attack(player, false);
    finish_turn(driver, state, acts, kCommandUse, true);
    return true;
}

bool follow_up_executor(main_t& driver, const inputter::state_t& state) {
    const auto player = active_player(driver.system());
    if (!player) return false;
    const act::act_list_t acts = logic::run_follow_ups(driver.system(), player);
    finish_turn(driver, state, acts, kCommandUse, true);
    return true;
}

bool scheduled_use_executor(main_t& driver, const inputter::state_t& state) {
    act::act_list_t acts;
    if (!logic::run_scheduled_skill(driver.system(), acts)) return false;
    finish_turn(driver, state, acts, kCommandUse, false);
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
    const act::act_list_t acts = logic::run_use(player, use);
    auto_save(true);
    finish_turn(driver, state, acts, kCommandUse, false);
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
        act::act_list_t ran = logic::run_use(player, use);
        acts.insert(acts.end(), std::make_move_iterator(ran.begin()),
                    std::make_move_iterator(ran.end()));
    }
    auto_save(true);
    finish_turn(driver, state, acts, kCommandUse, true);
    return true;
}

bool movement_dispatcher(main_t& driver, const inputter::state_t& state, movement_t command) {
    switch (command.kind) {
        case 1:
            return move_executor(driver, state, command.value);
        case 2:
            if (command.value >= 0) turn_player(driver, command.value);
            return attack_executor(driver, state);
        case 3:
            return attack_executor(driver, state);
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

}  // namespace vessik::battle
