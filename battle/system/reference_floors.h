// The btFloor records that a floor's contents are read from: the
// difficulty names, per kind of content, a signed floor offset within the
// same dungeon (the thousands of the floor id), so that a floor can borrow
// the item or trap figures of a deeper or shallower floor.
#pragma once

#include <cstdint>

#include "data/records/floor_record.h"

namespace vessik::battle {

class system_t;

// 1, 2 or 3 for the dungeon serials 0x25100008 to 0x2510000A of the current
// btFloor record; 0 otherwise or without a record.
std::uint32_t serial_selector(const system_t& system);

// The record n floors away in the current dungeon, falling back towards the
// current floor when the offset leaves it; the current record for n = 0 or
// when nothing is found (null only when that is null).
info::floorinf_t floor_at_offset(const system_t& system, std::int32_t n);

// The reference floors, each resolved once and then kept.
info::floorinf_t item_floor(system_t& system);
info::floorinf_t trap_floor(system_t& system);
info::floorinf_t reference_floor_3(system_t& system);
info::floorinf_t reference_floor_4(system_t& system);

}  // namespace vessik::battle
