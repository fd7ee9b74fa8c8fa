// A floor's initial items: how many of each category (from the item
// reference floor), which ones (the level's item lottery per category), two
// rare draws and the level's fixed items.
#pragma once

#include <array>
#include <cstdint>

#include "data/items/item.h"
#include "data/records/unit_record.h"

namespace vessik::battle {

class system_t;

// The rare items of the first rare draw, also the rare rewards.
inline constexpr std::array<std::int32_t, 8> kFirstRareItems = {
    0x06300001, 0x06300002, 0x06300003, 0x06300004, 0x06300005, 0x06300006, 0x06300007, 0x06300008};

// The item category 1 to 13 of an item record (13: no lottery lays it).
std::int32_t item_category(const info::unitinf_t& record);

// The four equipment engines of a floor roll are the battle's four
// acquisition engines in order (append, mark, seal, identification).
data::equipment_engines_t acquisition_engines(const system_t& system);
void store_acquisition_engines(system_t& system, const data::equipment_engines_t& engines);

// Scatters the floor's items; `every_item` lays one of every listed item
// whose category has a count. True when an item was laid.
bool add_initial_items(system_t& system, bool every_item);

// The script function.
bool BTL_AddInitialItem();

}  // namespace vessik::battle
