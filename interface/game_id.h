// The ids by which the battle and its screen interface name things to each
// other: a unit or floor object (the object id of the battle), and an item.
#pragma once

#include <cstdint>

namespace vessik::gameid {

// 0 = no unit.
using UNIT_ID = std::uint32_t;
// 0x21xxxxxx; 0 = no item.
using ITEM_ID = std::int32_t;

}  // namespace vessik::gameid
