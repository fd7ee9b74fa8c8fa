// Where a new object may stand and where to look for a free cell: the
// placement test over the floor, the units and the floor objects, the
// square spiral of cells around a centre turned to a facing, and the
// searches along it.
#pragma once

#include <cstdint>

#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;
namespace unit {
class object_t;
class unit_t;
}  // namespace unit

// Whether an object of `kind` (1 unit, 3 to 12 floor objects) and `size`
// may stand with its area's top-left at `cell`: the square is passable; a
// unit overlaps no unit (object-like units do not count when the record of
// `info_id` passes objects); a floor object shares no cell with another
// (an item whose id is `ignore_id` excepted) and overlaps no object-like
// unit. With `keep_exits`, a room cell next to (not diagonally) one of its
// room's exits, or a corridor cell with a room cell around it, is refused.
bool can_place(const system_t& system, stratum::point_t cell, std::int32_t info_id,
               std::int32_t size, std::int32_t kind, bool keep_exits, std::uint32_t ignore_id);

namespace logic {

// The offset of the n-th cell of the square spiral for facing f (8 as 0;
// anything else outside 0 to 8 gives the none point). 0 is the centre; 1 to
// 8 the first ring from the facing's table; ring h >= 2 holds indices
// (2h - 1)^2 to (2h + 1)^2 - 1, starting h steps ahead (the corner ahead for
// a diagonal facing) and running clockwise.
stratum::point_t spiral_offset(std::int32_t n, std::int32_t facing);
stratum::point_t spiral_cell(std::int32_t n, stratum::point_t centre, std::int32_t facing);

}  // namespace logic

// What a free-cell search places.
struct placement_t {
    bool keep_exits = false;
    std::int32_t kind = 1;
    std::int32_t size = 1;
    std::int32_t info_id = 0;
    const system_t* system = nullptr;
};

struct found_cell_t {
    stratum::point_t cell;
    bool found = false;
    bool operator==(const found_cell_t&) const = default;
};

// The spiral's first 200 cells in turn; the start cell, not found, when
// none is usable.
found_cell_t find_free_cell_spiral(stratum::point_t start, std::int32_t facing,
                                   const placement_t& placement);
// With a target and first < 9: the usable cell of indices first to 8 nearest
// to the target (squared distance; the earlier index wins a tie). Otherwise,
// or when none of them is usable, the first usable one up to index 199.
found_cell_t find_free_neighbour_cell(stratum::point_t cell, std::int32_t facing,
                                      const placement_t& placement, std::uint8_t first,
                                      const stratum::point_t* target);

namespace logic {

// A free cell for the floor object `object` around `cell`: the spiral from
// index 0 with the kind, size and id of its record, exits not kept.
found_cell_t find_free_cell_near(const unit::object_t& object, stratum::point_t cell,
                                 std::int32_t facing);

// Where to put the unit down near `wanted`: the wanted cell when the unit
// fits there; else, ring by ring out to 8 around the unit's area, the
// border cell nearest to a point just past the wanted one (a degree
// clockwise of it, seen from the unit's centre), the cell met first (upper
// row, then left) winning a tie. The unit's own cell, not found, when no
// ring has room.
found_cell_t place_around(const unit::unit_t& unit, stratum::point_t wanted);

}  // namespace logic

}  // namespace vessik::battle
