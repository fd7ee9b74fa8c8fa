// What moving a unit on the floor brings along: the unit it holds in a hug
// follows it, the act of the use records who moved where, and the battle
// notes the unit for the turn logic's look at changed units.
#pragma once

#include "dungeon/grid.h"

namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Notes the unit in its battle's list of units that changed this step.
void note_changed_unit(unit::unit_t& unit);

// Records that `unit` moved from `previous` in the act: its act records, or
// the act's user, take the new area; any other unit goes into the act's
// co-movers. Then notes it as changed.
void note_moved_unit(act::action_t& act, unit::unit_t& unit, const stratum::rect_t& previous);

// Moves the unit that `holder` holds onto the holder: to the holder's cell,
// or for a larger holder to its cell nearest the held unit's centre (the
// first in row order among equals). The hold's anchor becomes the holder's
// cell. A held unit that moved is recorded in the act (note_moved_unit).
void follow_hug_in_act(act::action_t& act, unit::unit_t& holder);

}  // namespace vessik::battle::logic
