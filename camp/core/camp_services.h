// What the layers below ask of the camp, registered at start-up: the game
// data's reset drops the camp body, the passive scans read the running
// camp's item and status interface, and the character switch tells the
// camp's menus.
#pragma once

#include "data/camp_switch.h"
#include "data/data_io.h"
#include "data/save/game_data_reset.h"

namespace vessik::camp {

data::camp_reset_i& camp_reset_service();
// The running camp's interface; idle answers while no camp runs.
data::open_io_i& camp_data_io_service();
data::camp_switch_i& camp_switch_service();

}  // namespace vessik::camp
