// An entry of the belongings as the item list keeps one, for the tests that
// fill the party's bag or a unit's hands.
#pragma once

#include <cstdint>

#include "data/items/item.h"
#include "data/records/master_tables.h"

namespace battle_test {

// Item `id` with its master record, `flags` and `count_or_owner` (the
// stack's count, or the wearer's id for a worn piece).
inline vessik::data::item_t ItemOf(std::int32_t id, std::uint32_t flags,
                                   std::int32_t count_or_owner) {
    vessik::data::item_t item;
    item.id = id;
    item.master = info::find_unitinf(id).bytes();
    item.flags = flags;
    item.count_or_owner = count_or_owner;
    return item;
}

}  // namespace battle_test
