// The cells a unit ran over during a dash, for whoever shows or follows the
// run: the battle system names the log by a weak pointer, so the log lives
// with its owner and a dash writes to it only while it exists.
#pragma once

#include <cstdint>
#include <vector>

#include "dungeon/grid.h"

namespace vessik::battle {

// One cell of the run: the runner's area there, and a byte that is 0 for a
// dash step.
struct path_step_t {
    stratum::rect_t rect;
    std::uint8_t flag = 0;
    bool operator==(const path_step_t&) const = default;
};
using path_log_t = std::vector<path_step_t>;

}  // namespace vessik::battle
