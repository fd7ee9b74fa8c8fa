// Where special things stand: the sorted cells of the object-like units and
// of the stops that block, cached on first use, and the battle result that
// the zone traps on the floor impose.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/unit_object.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;

// The cells (compared unsigned) of the units whose current record has the
// object-like flag. Built when absent; only the creation of another such
// unit drops it, so a unit that moves stays at its old cell until then.
const std::vector<stratum::grid_no>& object_unit_cells(system_t& system);
// Whether a cell of the rectangle holds a stop of type 1015 or 1016; an
// empty or inverted rectangle holds none.
bool rect_has_stop(system_t& system, const stratum::rect_t& rect);
// Whether the floor holds any stop of type 1015 or 1016.
bool has_stop_cells(system_t& system);

// A battle result: {result (-1 none), value, flags, extra}, as the game
// data's result record keeps it.
struct result_record_t {
    std::int32_t result = -1;
    std::int32_t value = 0;
    std::int32_t flags = 0;
    std::uint8_t extra = 0;
    bool operator==(const result_record_t&) const = default;
};
struct zone_result_t {
    std::shared_ptr<unit::ltrap_t> source;
    result_record_t record;
};
// The start record changed by the zone traps in index order: 0x80000002
// outranks 0x80000001; 0x80000003, 0x80000005 and 0x80000007 win at once.
zone_result_t zone_result(system_t& system, const result_record_t& start = {});

}  // namespace vessik::battle
