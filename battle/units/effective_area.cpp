// The effective area of a unit.
#include "battle/units/effective_area.h"

#include "battle/logic/logic_cells.h"
#include "battle/units/unit_hold.h"

namespace vessik::battle::logic {

stratum::rect_t effective_area(const unit::unit_t& unit) {
    // The shared pointer keeps the hold alive while its rectangle is read; without a hold the
    // unit's own area is used.
    if (const std::shared_ptr<unit::hug_t> hold = unit.holding_hug()) {
        const unit::area_t r = unit::held_rect(*hold);
        return {r.x0, r.y0, r.x1, r.y1};
    }
    return area_rect(unit);
}

}  // namespace vessik::battle::logic
