// The screen interface's commands of the scope and the radar that the
// visibility orders and sub-orders attach: the scope over a unit while an
// object lives, and cells marked on the floor's radar map.
#pragma once

#include <memory>
#include <vector>

#include "core/driver.h"
#include "dungeon/grid.h"
#include "interface/game_id.h"

namespace vessik::Interface {
class interface_t;
}

namespace vessik::battle::act {

// The scope over the unit's actor while `watched` lives, at full strength
// at once when `instant`; a moment command that does nothing when the unit
// has no actor as it runs.
driver::node_ptr scope_command(Interface::interface_t& ui, gameid::UNIT_ID unit,
                               std::weak_ptr<void> watched, bool instant);

// Marks the cells (-1 skipped) as stepped on the floor's radar map, a
// moment command.
driver::node_ptr touch_radar_command(Interface::interface_t& ui,
                                     std::vector<stratum::grid_no> cells);

}  // namespace vessik::battle::act
