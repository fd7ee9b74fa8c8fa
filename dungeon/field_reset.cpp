// The dungeon's part of the game data reset.
#include "dungeon/field_reset.h"

#include "dungeon/room_tables.h"

namespace vessik::stratum {

void field_reset_t::unload_tables() {
    unload_floor_tables();
}

}  // namespace vessik::stratum
