// The camp's menu opened by the battle driver over the running battle.
#pragma once

#include "core/advance_info.h"

namespace vessik::battle {

class main_t;

// Opens the camp proper over the battle with the battle's item and status
// interface, and names the floor in the screen header while it lives; the
// driver's input waits until it closes (a skip blocker meanwhile). When the
// camp makes nothing, nothing happens: no caption, no sound, no command.
void open_camp_menu(main_t& driver, const inputter::state_t& state);

}  // namespace vessik::battle
