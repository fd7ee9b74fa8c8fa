// Grid geometry of the turn logic: distance and contact of cell rectangles,
// the direction from a point to a cell, the floor and blocking tests of a
// unit's area, single steps with their diagonal and slide rules, and the
// direction filters over unit and cell lists. Every test is a pure query
// over the current floor and the battle's unit map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::stratum {
class implement_t;
}

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The unit's area as a cell rectangle (ends exclusive).
stratum::rect_t area_rect(const unit::unit_t& unit);
// `rect` moved by `offset`.
stratum::rect_t moved_rect(const stratum::rect_t& rect, stratum::point_t offset);

// Whether a, grown by one cell on every side, overlaps b: overlap and
// diagonal contact both count.
bool rects_adjacent(const stratum::rect_t& a, const stratum::rect_t& b);
// The least Chebyshev distance from the cell to the four corner cells of r.
// Only the corners count, so a cell facing the middle of a long side gets
// more than its true distance.
std::int32_t point_rect_distance(stratum::point_t cell, const stratum::rect_t& r);
// Two single cells: their Chebyshev distance; a single cell and a larger
// rectangle: the corner distance above; two larger rectangles: the least
// corner distance over the corners of a.
std::int32_t rect_distance(const stratum::rect_t& a, const stratum::rect_t& b);

// Whether every cell of r is passable; a cell outside the grid is not, and
// an empty rectangle is. False without a floor.
bool rect_passable(const stratum::implement_t* floor, const stratum::rect_t& r);

// Who blocks a mover (blocking modes of rect_free).
enum blocking_mode_t : std::int32_t {
    kBlockUnits = 0,      // companions pass later companions in the march
    kBlockPlayer = 1,     // the player passes companions without a hug link
    kBlockFloorOnly = 2,  // only the floor is tested
    kBlockAllUnits = 3,   // object units pass to a mover that passes objects
};

// Whether r is passable and no other unit of the mover's battle that
// blocks in `mode` overlaps it (the unit map in id order).
bool rect_free(const unit::unit_t& mover, std::int32_t mode, const stratum::rect_t& r);
// rect_free for the unit's area moved so that its top-left cell is `cell`.
bool area_free_at(const unit::unit_t& unit, std::int32_t mode, stratum::point_t cell);

// Whether the unit may take a step in `direction` onto `moved`: the area
// is free (mode 3 when `mode` is 3, else the unit's party flag); on a
// diagonal both orthogonal neighbours of the area must also be passable
// floor (units on them do not stop the step).
bool step_ok(const unit::unit_t& unit, const stratum::rect_t& moved, std::int32_t direction,
             std::int32_t mode);
// step_ok for the unit's area moved by the direction's offset; a direction
// outside 0 to 7 tests the area where it stands.
bool can_step(const unit::unit_t& unit, std::int32_t direction, std::int32_t mode);

// The direction the player's unit takes when it asks to step in
// `direction` toward `angle` (radians clockwise from north): the direction
// itself when the step is open, else a slide to a neighbouring direction;
// -1 when none.
std::int32_t player_step_dir(const unit::unit_t& unit, std::int32_t direction, float angle);
// When `angle` lies more than one degree off `direction`, the direction k
// eighths toward the angle, if the player's unit may stand there; else -1.
std::int32_t slide_dir(float angle, std::int32_t direction, const unit::unit_t& unit,
                       std::int32_t k);

// The direction of the vector (to - from), -1 for a zero vector or a none
// coordinate.
std::int32_t dir_toward(stratum::float_point_t from, stratum::float_point_t to);
// A cell not a wall and in no room.
bool is_corridor_cell(const stratum::implement_t* floor, stratum::point_t cell);

// Keeps, in their order, the units whose area centre lies in `direction`
// from `point`; drops the others and the empty entries. A unit centred on
// the point has no direction and stays only for direction -1.
void keep_units_in_direction(std::vector<std::shared_ptr<unit::unit_t>>& list,
                             stratum::float_point_t point, std::int32_t direction);
// Moves the cells lying in the unit's facing direction from `point` to the
// front (the order inside each group is not kept); returns the first cell
// of the rest.
std::vector<stratum::point_t>::iterator partition_cells_in_facing(
    std::vector<stratum::point_t>& list, stratum::float_point_t point, const unit::unit_t& unit);

}  // namespace vessik::battle::logic

namespace vessik::battle {

// lo + ((v - lo) mod (hi - lo)), the remainder made non-negative; hi must
// be above lo (v itself otherwise).
std::int32_t wrap_int(std::int32_t v, std::int32_t lo, std::int32_t hi);

}  // namespace vessik::battle
