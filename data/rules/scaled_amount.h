// The amount an effect row names for a level: a fixed number, or a factor
// of the level table's base value at that level.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::data {

// With the row's first integer parameter 0: its second integer parameter;
// with 1: ceil(base x the first real parameter), base being the first
// (real) column of the level table's row for `level` (the last row for a
// level beyond the table, row 0 below it; 0 without a table). Either is
// raised to at least 1. Any other mode, or a null row, gives 0.
std::int32_t scaled_amount(const info::skillinf_t& effect, std::int32_t level);

}  // namespace vessik::data
