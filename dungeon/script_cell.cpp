// The shift between script and grid coordinates, in 64 bits.
#include "dungeon/script_cell.h"

#include <algorithm>

#include "dungeon/grid.h"

namespace vessik::stratum {

// Shifts a coordinate by two either way, widened first because the 32-bit sum could overflow near
// the end of the range.
std::int32_t grid_from_script(std::int32_t coordinate) {
    if (coordinate == grid_none) return coordinate;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{coordinate} + 2, INT32_MAX));
}

std::int32_t script_from_grid(std::int32_t coordinate) {
    if (coordinate == grid_none) return coordinate;
    // INT32_MIN + 2 would land on none, so it becomes INT32_MIN + 1.
    return static_cast<std::int32_t>(
        std::max<std::int64_t>(std::int64_t{coordinate} - 2, grid_none + 1));
}

}  // namespace vessik::stratum
