// Cell and rectangle measures of the targeting code.
#include "battle/ai/target_distances.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "battle/logic/logic_cells.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

// Measures distances on the grid between cells and rectangles with exclusive ends, so that a
// rectangle's last column is x1 - 1. One-cell rectangles are handled as plain points and larger
// ones through their corner cells, with rect_manhattan_distance resting on point_rect_manhattan
// whenever a larger one is involved.
bool single_cell(const stratum::rect_t& rect) {
    return rect.x1 == rect.x0 + 1 && rect.y1 == rect.y0 + 1;
}

std::array<point_t, 4> corners(const stratum::rect_t& rect) {
    return {point_t{rect.x0, rect.y0}, point_t{rect.x1 - 1, rect.y0}, point_t{rect.x0, rect.y1 - 1},
            point_t{rect.x1 - 1, rect.y1 - 1}};
}

}  // namespace

cell_list_t rect_cells(const stratum::rect_t& rect) {
    cell_list_t cells;
    for (std::int32_t y = rect.y0; y < rect.y1; ++y)
        for (std::int32_t x = rect.x0; x < rect.x1; ++x) cells.push_back({x, y});
    return cells;
}

std::int32_t area_cell_distance(const stratum::rect_t& area, stratum::point_t cell) {
    if (single_cell(area)) return cell_chebyshev({area.x0, area.y0}, cell);
    // The cell becomes a one-cell rectangle, its ends one past the cell.
    return rect_distance({cell.x, cell.y, cell.x + 1, cell.y + 1}, area);
}

std::int32_t cell_chebyshev(stratum::point_t a, stratum::point_t b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

std::int32_t point_rect_manhattan(stratum::point_t cell, const stratum::rect_t& rect) {
    // Each axis can take its minimum alone because every pairing of an x edge with a y edge is a
    // corner. For the rectangle 0,0 to 3,3 the cell (1, 1) gives 1 + 1 = 2.
    return std::min(std::abs(cell.x - rect.x0), std::abs(cell.x - (rect.x1 - 1))) +
           std::min(std::abs(cell.y - rect.y0), std::abs(cell.y - (rect.y1 - 1)));
}

std::int32_t rect_manhattan_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
    const bool a_single = single_cell(a), b_single = single_cell(b);
    if (a_single && b_single) return std::abs(a.x0 - b.x0) + std::abs(a.y0 - b.y0);
    if (a_single) return point_rect_manhattan({a.x0, a.y0}, b);
    if (b_single) return point_rect_manhattan({b.x0, b.y0}, a);
    // Starts from a real distance, so no artificial maximum is needed.
    std::int32_t least = point_rect_manhattan(corners(a)[0], b);
    for (const point_t corner : corners(a))
        least = std::min(least, point_rect_manhattan(corner, b));
    return least;
}

}  // namespace vessik::battle::logic
