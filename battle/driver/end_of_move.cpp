// The end-of-move upkeep.
#include "battle/driver/end_of_move.h"

#include "battle/acts/act_builder.h"
#include "battle/driver/battle_main.h"
#include "battle/logic/player_upkeep.h"
#include "battle/system/system.h"

namespace vessik::battle {

// Stamps both turn counters for the driver before the player's turn passes, so the stamp holds the
// values found on entry, then plays the pass's orders if there are any.
void end_of_move(main_t& driver) {
    system_t& system = driver.system();
    turn_record_t& turn = system.turn;
    turn.driver_counters = {turn.first_counter, turn.second_counter};
    const act::act_list_t orders = logic::pass_player_turn(system);
    if (!orders.empty()) act::play_orders(system.ui(), orders);
}

}  // namespace vessik::battle
