// What the scenario reset needs of subsystems that are not built yet, one
// small interface each. Until its owner registers, each answers as a program
// without it: no game data is kept.
#pragma once

#include "core/seam.h"

namespace scenario {

// The game data of tables, records and party.
class game_data_i {
public:
    virtual ~game_data_i() = default;
    // Returns the game data to a new game's.
    virtual void reset_game_data() = 0;
};
void set_game_data(game_data_i* data);
game_data_i& game_data();
const vessik::core::seam_base_t& game_data_seam();

}  // namespace scenario
