// The skill resolver's geometry services: the cells a hidden user reveals,
// the turn of a target toward the user, the aim point inside an impact
// area, and the centre-distance key between impact entries.
#pragma once

#include <cstdint>
#include <deque>

#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class target_record_t;

// For a skill with bit 5 of byte 0x54 used by a meddling unit: the grid
// number of each cell of the user's area, row by row from the top (-1
// outside the grid). Otherwise empty.
std::deque<stratum::grid_no> meddling_user_cells(const info::skillinf_t& skill,
                                                 const unit::unit_t& user);

// The direction (0..7) from t's effective area toward the user's; when the
// two areas are equal or share a centre, the opposite of the user's
// facing. -1 when t is the user or the user faces no direction.
std::int32_t face_toward_user(const target_record_t& t, const unit::unit_t& user);

// The cell of `area` an effect aims at, as floats: a single-cell area is
// that cell (a none coordinate becomes NaN); an empty area its centre.
// Otherwise, in row order, the cell best aligned with `cell` (on a
// diagonal through it for a user facing a diagonal, else on its row or
// column), then nearest `cell` by Manhattan distance, then nearest `point`
// by Euclidean distance; ties keep the earlier cell.
stratum::float_point_t aim_point_in_area(const stratum::rect_t& area, stratum::point_t cell,
                                         stratum::float_point_t point, const unit::unit_t& user);

// The squared distance between the centres of `rect` and the unit's area.
float centre_distance_squared(const unit::unit_t& unit, const stratum::rect_t& rect);

}  // namespace vessik::battle::logic
