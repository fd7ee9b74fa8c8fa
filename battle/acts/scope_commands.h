// The screen interface's scope command that the visibility orders attach:
// the scope over a unit while an object lives.
#pragma once

#include <memory>

#include "core/driver.h"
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

}  // namespace vessik::battle::act
