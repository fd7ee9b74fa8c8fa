// The names of the drop tables in force, as the scripts read them.
#pragma once

#include <string>

namespace info {

// The record type names of the style's drop table and of the one of the
// script variable "Difficulty", joined by "+"
// ("droppedinf_nml_dungeon_t+droppedinf_normal_t" in a normal game). Made
// beside the choice of the tables themselves (data/rules/game_mode.cpp), so that
// the names always designate the tables the game data reads.
std::string BTL_GetDropInfName();

}  // namespace info
