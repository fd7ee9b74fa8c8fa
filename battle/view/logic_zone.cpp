// The zone test over the battle's floor-object index.
#include "battle/view/logic_zone.h"

#include "battle/system/system.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

bool in_zone(system_t& system, const stratum::rect_t& area) {
    // x1 and y1 lie one past the last cell, so a single cell such as x 3 to 4, y 7 to 8 gives
    // differences of 1 and passes, while x 3 to 5 is rejected before any lookup.
    if (area.x1 - area.x0 > 1 || area.y1 - area.y0 > 1) return false;
    const stratum::grid_no cell = stratum::grid_index({area.x0, area.y0});
    if (cell < 0) return false;
    // One matching object is enough, whatever else lies on the cell; the record is tested before
    // its subtype is read.
    return system.lowers.any_at_if(cell, [](const unit::lower_t& object) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
        return trap != nullptr && trap->current_record() &&
               trap->current_record().subtype() == kZoneSubtype;
    });
}

}  // namespace vessik::battle::logic
