// The bodies of the script functions that hand the scripts' selected item
// (data/items/item_selection.h) to the battle: laid on the floor, or given to an
// enemy to carry. Without a battle or a selected item each answers false.
#pragma once

#include <cstdint>

namespace vessik::battle {

// Lays a copy of the selected item at script cell (x, z), facing south; a
// coordinate of -2147483648 lets the battle pick a free cell in a room; a
// cell off the floor lays nothing.
// Whether an item object was made; the selection stays as it is.
bool _BTL_AddSelectItem(std::int32_t x, std::int32_t z);
// Puts a copy of the selected item at the front of the carried items of the
// enemy whose object id is `unit`, which must be a boss or an enemy that
// holds items (battle/units/held_items.h), then clears the selection (a made
// item is gone; a list entry stays in its list).
bool _BTL_CarryEnemy(std::int32_t unit);

}  // namespace vessik::battle
