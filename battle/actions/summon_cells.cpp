// The free cell of nine (see the header).
#include "battle/actions/summon_cells.h"

#include <algorithm>
#include <cstdlib>

#include "battle/units/cell_search.h"

namespace vessik::battle::logic {

std::optional<stratum::point_t> free_cell_of_nine(const system_t& system,
                                                  const info::unitinf_t& record,
                                                  stratum::point_t wanted, std::int32_t facing) {
    placement_t placement;
    placement.kind = 1;
    placement.size = std::max(1, record.size());
    placement.info_id = record.id();
    placement.system = &system;
    const found_cell_t found = find_free_neighbour_cell(wanted, facing, placement, 0, &wanted);
    // The search goes on past the first ring when the nine are taken; such
    // a far cell does not count.
    if (!found.found || std::abs(found.cell.x - wanted.x) > 1 ||
        std::abs(found.cell.y - wanted.y) > 1)
        return std::nullopt;
    return found.cell;
}

}  // namespace vessik::battle::logic
