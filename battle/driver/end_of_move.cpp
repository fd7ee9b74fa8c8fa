// The end-of-move upkeep.
#include "battle/driver/end_of_move.h"

#include <string>

#include "battle/acts/motion_commands.h"
#include "battle/driver/battle_main.h"
#include "battle/driver/executors.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "data/records/text_table.h"

namespace vessik::battle {
namespace {

// The player's block codes of the two logged conditions (passive ids
// 0x24000004 and 0x24000002), and of both.
constexpr std::int32_t kFirstCondition = 3;
constexpr std::int32_t kSecondCondition = 4;
constexpr std::int32_t kBothConditions = 5;

void log_pass(main_t& driver, std::int32_t text, const unit::unit_t& player) {
    data::text_builder_t line = data::text_table().plain(text);
    unit::append_colored_name(line, player);
    act::push_log(driver.system().ui(), nullptr, line.to_text().c_str());
}

}  // namespace

void end_of_move(main_t& driver) {
    system_t& system = driver.system();
    const auto player = active_player(system);
    const bool quick = player && player->extra_turn_toggle();
    turn_record_t& turn = system.turn;
    if (player && turn.first_counter > turn.second_counter) {
        pass_turn(driver, player, quick, true);
        return;
    }
    turn.driver_counters = {turn.first_counter, turn.second_counter};
    // The interface keeps no timed records yet and the logic produces no
    // orders of its own at the end of a move; both steps come with them.
    if (!player) return;

    const std::int32_t code = player->inactive_reason();
    const bool slow = player->turn_toggle() != 0;
    if (!slow && player->speed_state() != 0) {
        if (code != 0) pass_turn(driver, player, quick, false);
        return;
    }
    switch (code) {
        case 0:
            if (slow && !quick) pass_turn(driver, player, quick, false);
            return;
        case kFirstCondition:
            log_pass(driver, kFirstConditionPassText, *player);
            break;
        case kSecondCondition:
            log_pass(driver, kSecondConditionPassText, *player);
            break;
        case kBothConditions:
            log_pass(driver, kFirstConditionPassText, *player);
            log_pass(driver, kSecondConditionPassText, *player);
            break;
        default:
            break;
    }
    pass_turn(driver, player, quick, false);
}

}  // namespace vessik::battle
