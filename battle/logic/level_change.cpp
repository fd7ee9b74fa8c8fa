/*
 * Moves a unit's level, lets its current HP grow along with the maximum, and builds the line that
 * reports the move.
 */
#include "battle/logic/level_change.h"

#include <algorithm>
#include <cmath>

#include "battle/units/object_names.h"
#include "battle/units/unit_object.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

constexpr std::int32_t kRiseText = 3;
constexpr std::int32_t kFallText = 4;

}  // namespace

level_change_t change_level(unit::unit_t& unit, std::int32_t levels) {
    level_change_t result;
    const std::int32_t level = unit.level();
    const double max_before = std::trunc(unit.max_hp());
    result.change = unit.set_level(std::max(1, level + levels));
    result.changed = result.change.change != 0;
    if (!result.changed) return result;
    // Whole parts are compared: a maximum going from 100.9 to 103.2 gives a rise of 3, although
    // the plain difference is 2.3. A smaller maximum writes no HP here.
    const double rise = std::trunc(unit.max_hp()) - max_before;
    if (rise >= 1.0) unit.set_hp_direct(unit.hp() + rise, false);
    data::text_builder_t line =
        data::text_table().plain(result.change.change < 0 ? kFallText : kRiseText);
    result.text = unit::append_colored_name(line, unit).to_text();
    return result;
}

}  // namespace vessik::battle::logic
