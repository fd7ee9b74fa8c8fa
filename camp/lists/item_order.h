// The order an item list is organised into: stacks merged first, then a
// stable sort that puts the current player's equipment first, then other
// members' equipment by owner, then everything else by the master table's
// order, kind and sub-order, and inside a kind by appends, strength and
// stack size.
#pragma once

#include <cstdint>

#include "data/data_io.h"
#include "data/items/item.h"
#include "data/items/item_list.h"

namespace vessik::camp {

// Whether `a` goes before `b` for the player `player` whose base stats are
// `base` (they scale the items' strength). Not a strict weak order when a
// master record is missing, so it is only used through organise_items.
bool item_goes_before(const data::item_t& a, const data::item_t& b, std::int32_t player,
                      const stat_block_t& base);

// Merges the list's stacks, then sorts it stably by item_goes_before.
void organise_items(data::item_list_t& list, std::int32_t player, const stat_block_t& base);

}  // namespace vessik::camp
