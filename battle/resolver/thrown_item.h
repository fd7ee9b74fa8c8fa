// Where a thrown item comes down and what becomes of it: laid on the floor
// at the landing cell and recorded on the act order's throw (with the
// length of its flight), or lost when no cell around the landing point can
// hold it.
//
// The caller gives the point the search starts from: the end of the
// flight, the first target the item reached, or the focus cell when it
// reached none. Not built yet: the shape of the flight from the skill's
// first two real parameters (its arc and pace on screen) and the changed
// flight of a user with passive 128.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/cell_search.h"
#include "data/items/item.h"

namespace vessik::battle {
class system_t;
}
namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class litem_t;
}

namespace vessik::battle::logic {

// The text of an item lost in its throw.
inline constexpr std::int32_t kItemLostText = 246;

// `start` itself when an item may lie there, else the first free cell of
// the spiral around it for `facing`; not found when no cell can hold it.
found_cell_t thrown_item_landing(const system_t& system, stratum::point_t start,
                                 std::int32_t facing);

// Lays `item` on the landing cell found from `start` and records the throw
// on `act` (from the user's cell to the landing cell, staying there; the
// distance is the straight length between the two in cells).
// Without a landing cell, or without a unit record for the item's id, the
// item is lost: the throw ends at `start`, the
// thrown object vanishes and text 246 with the item's name is its line.
// Returns the new floor item, or null when it was lost.
std::shared_ptr<unit::litem_t> land_thrown_item(system_t& system, act::action_t& act,
                                                const data::item_t& item, stratum::point_t from,
                                                stratum::point_t start, std::int32_t facing);

}  // namespace vessik::battle::logic
