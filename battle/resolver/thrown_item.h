// How a thrown item flies and where it comes down: its flight across the
// floor from the thrower, then laid on the floor at the landing cell and
// recorded on the act order's throw (with its arc, pace and the length of
// its flight), or lost when no cell around the landing point can hold it.
//
// A user with passive 128 flies its item with the other item skill the
// menus chose for it (0x30 above the usual one); the flight itself is the
// same: nothing says in what way it would differ.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/cell_search.h"
#include "data/items/item.h"
#include "data/records/skill_record.h"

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

// The flight of a thrown item and how it shows.
struct item_flight_t {
    stratum::point_t end;  // the last cell the item reaches
    float arc = 0.0f;      // the arc's height; 0 flies flat
    float speed = 0.0f;    // the flight-time factor of the presentation
};

// The cells an action that carries an item throws it: its range length
// (integer parameter 0); 0 when it gives none. A used skill's own first
// integer parameter is the text of its line, never a reach.
std::int32_t throw_reach(const info::skillinf_t& action);

// The flight from `from` towards `focus` (along `facing` when the focus is
// `from` itself), in the nearest of the eight directions. It goes `reach`
// cells, or to the focus when `reach` is 0 or less, and ends on the last
// passable cell before one that is not (a wall, the floor's edge); units do
// not stop it, a target the use reached is its focus. The arc and pace are
// the used skill's first two real parameters: a first below 1 in size
// flies a low lob (height 3.75), any other a high arc (7.5), an unset one
// (NaN) flat; an unset or negative pace is 0.
item_flight_t thrown_item_flight(const system_t& system, stratum::point_t from,
                                 stratum::point_t focus, std::int32_t facing, std::int32_t reach,
                                 const info::skillinf_t& skill);

// `start` itself when an item may lie there, else the first free cell of
// the spiral around it for `facing`; not found when no cell can hold it.
found_cell_t thrown_item_landing(const system_t& system, stratum::point_t start,
                                 std::int32_t facing);

// Lays `item` on the landing cell found from the end of `flight` and
// records the throw on `act` (from the user's cell to the landing cell with
// the flight's arc and pace, staying there; the distance is the straight
// length between the two in cells).
// Without a landing cell, or without a unit record for the item's id, the
// item is lost: the throw ends where the flight did, the
// thrown object vanishes and text 246 with the item's name is its line.
// Returns the new floor item, or null when it was lost.
std::shared_ptr<unit::litem_t> land_thrown_item(system_t& system, act::action_t& act,
                                                const data::item_t& item, stratum::point_t from,
                                                const item_flight_t& flight, std::int32_t facing);

}  // namespace vessik::battle::logic
