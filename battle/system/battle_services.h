// What the game data asks of the battle, registered at start-up: whether a
// battle and its floor exist, the floor's reveal value, and the reset's
// release of the battle.
#pragma once

#include "data/save/data_store.h"
#include "data/save/game_data_reset.h"

namespace vessik::battle {

data::running_battle_i& running_battle_service();
data::battle_reset_i& battle_reset_service();

}  // namespace vessik::battle
