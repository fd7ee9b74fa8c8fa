// Items lying on the floor: the floor item object made at a cell with its
// identification settled from what the dungeon already knows, and the short
// presentation of an item dropping onto its cell.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/units/unit_object.h"
#include "core/driver.h"
#include "data/items/item.h"

namespace vessik::battle {

class system_t;

// Where an item laid on the floor comes from; only the identification
// check depends on it.
enum item_source_t : std::int32_t {
    kInitialItem = 0,
    kItemInterface = 1,
    kSelectItem = 2,
    kRewardItem = 3,
    kPresentationDrop = 5,
    kSkillItem = 6,
};

struct added_item_t {
    std::shared_ptr<unit::litem_t> object;  // null on failure
    driver::node_ptr node;                  // the actor's presentation node
    info::unitinf_t record;
};

// Lays a copy of `item` (appends only for equipment) at `cell`. Sources 0
// to 4 (and 5 for an item without either identification flag) mark an
// unidentified item identified when the dungeon has identified its id.
added_item_t add_item(system_t& system, const info::unitinf_t& record, unit::cell_t cell,
                      std::int32_t source, const data::item_t& item,
                      const std::shared_ptr<const void>& source_object);

// Shows the item 2.0 above its cell once `node` has run, and lets it fall
// (1.0 s) when `watched` has expired and `delay` seconds have passed. An
// empty node shows nothing.
void drop_item_actor(system_t& system, const driver::node_ptr& node, const unit::litem_t& item,
                     const std::shared_ptr<const void>& watched, double delay);

}  // namespace vessik::battle
