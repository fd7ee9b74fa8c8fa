// The zone test of a cell rectangle.
#include "battle/zones.h"

#include "battle/system.h"
#include "battle/unit_object.h"

namespace vessik::battle::logic {
namespace {

// Tells whether a one-cell rectangle lies on a floor object that counts as a zone, by querying the
// `lowers` index at its top-left cell.
constexpr std::int32_t kZoneSubtype = 5;

}  // namespace

bool in_zone(system_t& system, const stratum::rect_t& rect) {
    // {4, 4, 5, 5} passes with width 1; {4, 4, 6, 5} is two wide and fails.
    if (rect.x1 - rect.x0 > 1 || rect.y1 - rect.y0 > 1) return false;
    const stratum::grid_no cell = stratum::grid_index({rect.x0, rect.y0});
    if (cell < 0) return false;
    return system.lowers.any_at_if(cell, [](const unit::lower_t& object) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
        return trap != nullptr && trap->current_record() &&
               trap->current_record().subtype() == kZoneSubtype;
    });
}

}  // namespace vessik::battle::logic
