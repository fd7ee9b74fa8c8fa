// The reset of the whole game data before a new game or a load: the
// sections and records go back to empty, and every table and cache read
// from the packs is released, to be read again by its first user. The
// subsystems above the data that keep such caches register what they
// release, one interface each. Also the random side of a new game.
#pragma once

#include "core/seam.h"

namespace vessik::data {

// The battle system's part: its scene, which the game data holds, and the
// caches of its unlocks, targeting shapes, act steps and motions.
class battle_reset_i {
public:
    virtual ~battle_reset_i() = default;
    // Drops the game data's reference to the battle scene.
    virtual void drop_scene() = 0;
    // Frees the valet unlock table, the range shapes, the act-step cache and
    // the motion table.
    virtual void release_caches() = 0;
};
void set_battle_reset(battle_reset_i* reset);
const core::seam_base_t& battle_reset_seam();

// The camp's part: its scene, which the game data holds.
class camp_reset_i {
public:
    virtual ~camp_reset_i() = default;
    virtual void drop_scene() = 0;
};
void set_camp_reset(camp_reset_i* reset);
const core::seam_base_t& camp_reset_seam();

// The screen interface's part: the operation guide and the interface's
// singly, effect and actor tables.
class interface_reset_i {
public:
    virtual ~interface_reset_i() = default;
    // Back to the default guide, its state cleared.
    virtual void reset_guide() = 0;
    virtual void unload_tables() = 0;
};
void set_interface_reset(interface_reset_i* reset);
const core::seam_base_t& interface_reset_seam();

// The field's part: the room and field tables and the floor grid's cached
// field.
class field_reset_i {
public:
    virtual ~field_reset_i() = default;
    virtual void unload_tables() = 0;
};
void set_field_reset(field_reset_i* reset);
const core::seam_base_t& field_reset_seam();

// Empties every section and record and releases every table, cache and the
// configuration, in a fixed order: the scenes, the guide and the battle's
// bytes, the result, the records, the sections, the master tables, the
// battle parameters, the game style, the sound cache and voice table, the
// text table, the other subsystems' tables and caches, the configuration.
void reset_game_data();

// A new game's random side: four steps of the new-game engine become
// "ivalue" 8 to 11, the keyed engines are emptied and the expedition's
// records dropped. True.
bool BTL_ResetGameData();
// The new-game engine seeds itself again on its next use (tests).
void reset_new_game_engine_for_testing();

}  // namespace vessik::data
