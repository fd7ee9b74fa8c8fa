// The camp's answer to the battle driver: the facility it opens over a
// dungeon floor for the menu input (the camp proper with its battle
// commands) and for a shortcut slot (the shortcut list on that slot's row).
#pragma once

#include "battle/driver/camp_facility.h"

namespace vessik::camp {

// Registered with the battle driver at start-up.
battle::camp_facility_i& battle_facility_service();

}  // namespace vessik::camp
