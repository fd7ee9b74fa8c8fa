// Cells as scripts name them: without the grid's border of two cells, so
// that a script coordinate is the grid's less 2.
#pragma once

#include <cstdint>

namespace vessik::stratum {

// None (INT32_MIN) passes unchanged both ways; a shift past the 32-bit range
// stops at its end (never at none), as no grid is that large.
std::int32_t grid_from_script(std::int32_t coordinate);
std::int32_t script_from_grid(std::int32_t coordinate);

}  // namespace vessik::stratum
