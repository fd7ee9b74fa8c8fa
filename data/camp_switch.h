// What the character switch asks of the camp, which sits above the game data
// and the battle: whether the camp's process runs (then a busy driver does
// not refuse a switch) and telling its switch listeners the new character,
// with or without a battle. The camp registers it; until then the idle side
// answers as without a camp.
#pragma once

#include <cstdint>

#include "core/seam.h"

namespace vessik::data {

class camp_switch_i {
public:
    virtual ~camp_switch_i() = default;
    // True while the camp's process exists with its system.
    virtual bool camp_running() = 0;
    // Tells the camp's switch-player listeners the new character id.
    virtual void player_switched(std::int32_t id) = 0;
};

void set_camp_switch(camp_switch_i* camp);
camp_switch_i& camp_switch();
const core::seam_base_t& camp_switch_seam();

}  // namespace vessik::data
