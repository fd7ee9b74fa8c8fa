// Where a unit counts as standing for the aim of a use: a held unit stands
// where its hold shows it, beside its holder.
#pragma once

#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The rectangle of the hold on the unit while a live hold holds it, else
// the unit's own area (ends exclusive).
stratum::rect_t effective_area(const unit::unit_t& unit);

}  // namespace vessik::battle::logic
