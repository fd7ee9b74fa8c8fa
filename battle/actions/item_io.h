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

private:
    system_t& system_;
};

// Whether bag entry `index` may be used now; advances the show-log counter
// by one. Least body: an entry whose id has a skill record, while an active
// player lives.
bool item_use_allowed(system_t& system, std::int32_t index);

struct pick_up_result_t {
    // The floor objects taken into the bag (gone from the floor) and those
    // left lying, each in the floor index's order.
    std::vector<std::shared_ptr<unit::litem_t>> taken;
    std::vector<std::shared_ptr<unit::litem_t>> left;
    // Something was taken.
    bool picked = false;
};

// Least body: every item lying on the player's area goes into the bag
// while the bag accepts it (the bag's own add rule) and leaves the floor;
// the rest stays. The interface's own choices (stepping over on purpose,
// the settings that keep items lying) are not applied.
pick_up_result_t pick_up_at_player(system_t& system, unit::player_unit_t& player);

}  // namespace vessik::battle
