// The record the battle fills when it creates a unit or a floor object, from
// which the interface makes the actor that shows it.
#pragma once

#include <cstdint>

#include "dungeon/grid.h"
#include "interface/game_id.h"

namespace vessik::Interface {

// An aura an actor starts with: its kind (0 = none) and two factors.
struct aura_spec_t {
    std::int32_t kind = 0;
    float size_factor = 1.0f;
    float particle_factor = 1.0f;
};

struct unit_actor_init_t {
    gameid::UNIT_ID unit = 0;               // 0: no actor
    std::uint8_t is_unit = 0;               // 1 units, 0 floor objects; the actor does not read it
    std::uint8_t unit_init_flag = 0;        // copied into the actor
    std::int32_t record_id = 0;             // the btActor record
    std::int32_t kind = 0;                  // the marker type
    std::int32_t size = 1;                  // in cells
    double shadow = 1.0;                    // the figure's shadow parameter
    float scale = 1.0f;                     // base scale
    float alpha = 1.0f;                     // 1.0 opaque; other values push a factor
    std::uint8_t fades = 0;                 // the fade effect may hide the actor
    std::uint8_t second_creation_flag = 0;  // units 1, floor objects 0; not read
    aura_spec_t aura;
    stratum::point_t cell;
    std::int32_t direction = 4;      // 0..7 clockwise from north; 8 or more keeps the facing
    std::uint8_t figure_option = 0;  // handed to the figure loader
    std::uint8_t unit_flag = 0;      // before the record's flag bit 7 applies
};

}  // namespace vessik::Interface
