// What the passive scans ask of the item and status interface that the camp
// and the battle implement over the game data; whichever of them is open
// registers it. Idle: no such interface, so no player and no passive.
#pragma once

#include "core/seam.h"

namespace vessik::data {

class data_io_i {
public:
    virtual ~data_io_i() = default;
    // Whether the player holds a passive of kind 107.
    virtual bool player_has_passive_107() = 0;
    // The player's maximum hit points as the item and status views show
    // them; without a view the largest double.
    virtual double player_max_hp() = 0;
};
void set_data_io(data_io_i* io);
data_io_i* data_io();
const core::seam_base_t& data_io_seam();

}  // namespace vessik::data
