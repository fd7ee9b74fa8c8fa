// The floor zones: traps or stops whose unit record has sub-kind 5. A unit
// standing in a zone is shielded from uses across the zone's border.
#pragma once

#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

// Whether `rect` is a single cell (at most one cell wide and high) on which
// the battle's floor-object index holds a `ltrap_t` of sub-kind 5. A larger
// rectangle is never in a zone.
bool in_zone(system_t& system, const stratum::rect_t& rect);

}  // namespace vessik::battle::logic
