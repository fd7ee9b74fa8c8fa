// A unit's level moved by a number of levels, as the level action and the
// presentation's level handling do it.
#pragma once

#include <cstdint>

#include "battle/acts/act_orders.h"
#include "data/records/table_queries.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct level_change_t {
    act::text_t text;                // empty unless the level moved
    data::level_t::change_t change;  // as the unit's level operation answered
    bool changed = false;
};

// Sets the level to the current one plus `levels` (at least 1) through the
// unit's level operation. When the level moved: a rise of the whole part of
// the maximum HP by at least 1 raises the HP by that rise, and the text is
// 3 for a rise, 4 for a fall, with the unit's coloured name.
level_change_t change_level(unit::unit_t& unit, std::int32_t levels);

}  // namespace vessik::battle::logic
