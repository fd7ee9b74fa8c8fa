// The sprite of the scenario's layers: a sprite animation with the name and
// the named entries the scenario player gives it.
#pragma once

#include <string>
#include <vector>

#include "graphics/sprites/layer_command_record.h"
#include "graphics/sprites/sprite_player.h"

class CSprite : public ISprite {
public:
    std::string name;
    std::vector<std::string> entries;

    // The scenario's layer commands and what they animate.
    std::vector<layer_command_t> commands;
    float home_position[2] = {};
    float shake[2] = {};     // amplitude, pixels
    double shake_clock = 0;  // seconds since the last shake step
};
