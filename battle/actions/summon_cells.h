// Where a unit that a skill brings in may stand: the free cell nearest to
// a wanted cell among the nine around it.
#pragma once

#include <cstdint>
#include <optional>

#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

// The usable cell of the wanted one and its eight neighbours nearest to it
// for a unit of `record`; none when all nine are taken.
std::optional<stratum::point_t> free_cell_of_nine(const system_t& system,
                                                  const info::unitinf_t& record,
                                                  stratum::point_t wanted, std::int32_t facing);

}  // namespace vessik::battle::logic
