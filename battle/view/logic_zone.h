// The zone test: a unit standing in a floor zone is shielded from the uses
// of units outside it. A zone is a trap object whose btUnit record has the
// subtype 5; a unit stands in one only when it occupies a single cell and
// that cell holds such an object.
#pragma once

#include <cstdint>

#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

// The btUnit subtype (offset 20) of a zone trap.
inline constexpr std::int32_t kZoneSubtype = 5;

// Whether the cell rectangle `area` is a single cell holding a zone trap of
// `system`'s floor. A rectangle wider or higher than one cell never is.
bool in_zone(system_t& system, const stratum::rect_t& area);

}  // namespace vessik::battle::logic
