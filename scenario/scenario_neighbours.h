// What the scenario player needs of subsystems that are not built yet, one
// small interface each. Until its owner registers, each answers as a program
// without it: no game data is kept and no slot menu opens.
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

// The save and load menus of the title and save-slot layer, opened by the
// button bar.
class slot_menus_i {
public:
    virtual ~slot_menus_i() = default;
    virtual void open_save_menu() = 0;
    virtual void open_load_menu() = 0;
};
void set_slot_menus(slot_menus_i* menus);
slot_menus_i& slot_menus();
const vessik::core::seam_base_t& slot_menus_seam();

}  // namespace scenario
