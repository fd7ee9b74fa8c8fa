// The target preview of the three placing actions on an item: throwing it,
// placing it and using it on a target. Inside a battle the battle marks the
// cells the action reaches; the camp's interface gives no preview.
#pragma once

#include <cstdint>

#include "camp/nodes/menu_node.h"
#include "data/items/item.h"

namespace vessik::camp {

// Adds the preview of placing `item` in `mode` (0 throw, 1 place, 2 use on
// a target) to `captions`: the mode's action skill, carrying the item's own
// use when the item is a consumable that stacks. Nothing when the skill
// table lacks the action skill or the mode is another.
void add_placing_preview(system_t& system, const data::item_t& item, std::int32_t mode,
                         menu_node_t::captions_t& captions);

}  // namespace vessik::camp
