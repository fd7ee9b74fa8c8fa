// The item and status interface the camp works over when the battle driver
// opens it over a dungeon floor: the running battle's own interface when the
// battle gives one, else a stand-in that shows the battle's menus.
#pragma once

#include <memory>

#include "camp/io/camp_io.h"

namespace vessik::camp {

// Stands in for the battle's interface while the battle gives none
// (battle::make_io answers empty): it answers "in a battle", so the menus
// show their battle rows (the battle's commands, eight-row lists, close
// buttons), and keeps the camp's bodies over the game data. It lacks every
// operation only a running battle can carry out: the floor at the player's
// feet, the skill entries and unlocks, target previews, uses, throws,
// attacks, the battle's requests and its automatic-save flags; each answers
// as the camp does (nothing there, -1), so those rows are grey or buzz.
class battle_standin_io_t final : public camp_io_t {
public:
    bool in_battle() override { return true; }
};

// The interface for a camp opened by the battle driver.
std::shared_ptr<io_t> make_battle_camp_io();

}  // namespace vessik::camp
