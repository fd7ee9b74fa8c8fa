// Builders of presentation orders that read the battle logic's state: the
// place of the active player that an action focuses on, the removal of the
// floor's traps with the orders that take their actors away, and the defeat
// of every enemy at once that the battle driver offers. They only build
// orders; the presentation plays them. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/acts/act_order.h"
#include "dungeon/grid.h"
#include "interface/game_id.h"

namespace vessik::battle {

class system_t;

namespace logic {

// The active player's id and area; id 0 and every coordinate 0x80000000
// without an active player.
struct player_place_t {
    gameid::UNIT_ID id = 0;
    stratum::rect_t area{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
};
player_place_t active_player_place(system_t& system);

// Takes every trap (a floor object of kind 4) off the floor and answers
// their ids in list order; the floor-object counter moves once (never to 0)
// when any went.
std::vector<std::int32_t> remove_floor_traps(system_t& system);
// The same, appending for each removed trap an order that takes its actor
// away at once.
void remove_floor_traps_acts(system_t& system, act::act_list_t& acts);

// Removes the traps, then every enemy from the unit map, the ordinary
// enemies first in map order and the bosses after them, each with its
// defeat animation and its defeat orders (cause 6 for an ordinary enemy, 0
// for a boss). Other units stay.
act::act_list_t defeat_all_enemies(system_t& system);

}  // namespace logic
}  // namespace vessik::battle
