// The sprite of the scenario's layers: a sprite animation with the name and
// the named entries the scenario player gives it.
#pragma once

#include <string>
#include <vector>

#include "graphics/sprite_player.h"

class CSprite : public ISprite {
public:
    std::string name;
    std::vector<std::string> entries;
};
