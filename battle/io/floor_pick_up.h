// The pick-up of floor items into the belongings: the automatic pick-up
// at a moving unit's area, and the taking of one item.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/items/item.h"

namespace vessik::battle {

class system_t;
namespace unit {
class unit_t;
class litem_t;
}  // namespace unit

// What a moving unit's pick-up did: the floor items it left lying and those
// it took (gone from the floor), each in walk order; `blocked` when a floor
// object that walkers do not ignore lay on the unit's area, which stops the
// pick-up before anything is taken.
struct auto_pick_up_t {
    std::vector<std::shared_ptr<unit::litem_t>> left;
    std::vector<std::shared_ptr<unit::litem_t>> picked;
    bool blocked = false;
};

// Takes every item lying on the unit's area into the belongings while they
// accept it, unless the skip input is held. Nothing is taken when another
// floor object that walkers do not ignore lies there, when the battle has no
// driver, or when the unit's cell is the one handled last (a cell is picked
// over once until the unit reaches another). Equipment that names an owner
// is always left lying.
auto_pick_up_t auto_pick_up(unit::unit_t& unit);

// Takes `item` into the belongings when it may go there: not equipment with
// an owner, and the list accepts it. Lets the battle identify it when the
// player has the identifying passive and drops the cached item views when
// its master record asks for it. Answers the stored entry's position, -1
// when it was refused.
std::int32_t take_into_belongings(system_t& system, const data::item_t& item);

}  // namespace vessik::battle
