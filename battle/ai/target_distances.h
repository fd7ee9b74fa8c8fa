// Cell and rectangle measures the targeting code shares: the cells of a
// rectangle, cell-to-area and cell-to-cell distances, and the corner-based
// Manhattan distances the actions use. Rectangles have exclusive ends.
#pragma once

#include <cstdint>

#include "battle/ai/range_shape.h"
#include "dungeon/grid.h"

namespace vessik::battle::logic {

// Every cell, row by row from y0, each row from x0 (row-major already).
cell_list_t rect_cells(const stratum::rect_t& rect);
// Chebyshev distance from a single-cell area's cell; for a larger area the
// corner-based cell-to-area distance of rect_distance.
std::int32_t area_cell_distance(const stratum::rect_t& area, stratum::point_t cell);
// max(|dx|, |dy|).
std::int32_t cell_chebyshev(stratum::point_t a, stratum::point_t b);
// The Manhattan distance to the nearest of the rectangle's four corner
// cells: a cell inside the rectangle is at 0 only on a corner.
std::int32_t point_rect_manhattan(stratum::point_t cell, const stratum::rect_t& rect);
// |dx| + |dy| of two single cells; else the corner distance of the single
// cell to the other; else the least corner distance of a's corners to b.
std::int32_t rect_manhattan_distance(const stratum::rect_t& a, const stratum::rect_t& b);

}  // namespace vessik::battle::logic
