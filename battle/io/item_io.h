// The battle's item interface as far as the turn logic calls it: preparing
// the use of a bag item, whether a bag item may be used now, and the pick-up
// at the player's area. These are least bodies until the battle driver's
// item interface exists; what each leaves out is said at it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/items/item.h"
#include "data/records/skill_record.h"

namespace vessik::battle {

class system_t;
namespace unit {
class unit_t;
class litem_t;
class player_unit_t;
}  // namespace unit

// A use of a bag item, ready for the resolver.
struct prepared_item_use_t {
    std::shared_ptr<unit::unit_t> user;
    data::item_t item;
    info::skillinf_t skill;
    info::skillinf_t second_skill;
};

class io_t {
public:
    explicit io_t(system_t& system) : system_(system) {}

    // The use of bag entry `index` without a target; none when refused.
    // Least body: the active player uses any entry whose id has a skill
    // record; the interface's own checks (sealed, cursed, the item kind's
    // rules) are not made.
    std::optional<prepared_item_use_t> prepare_item_use(std::int32_t index);

    // Marks the picked item's id identified when the active player has the
    // identifying passive (kind 144). Least body: the interface's own
    // notice of what was identified is not shown.
    void identify_on_pickup(const data::item_t& item);

private:
    system_t& system_;
};

// Whether bag entry `index` may be used now; advances the show-log counter
// by one. Least body: an entry whose id has a skill record, while an active
// player lives.
bool item_use_allowed(system_t& system, std::int32_t index);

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
