// What the actions that bring enemies onto the floor share: the test that
// their target was reached, the candidate list filled by a number of draws,
// the floor's race lottery as a source, the unit made at a cell with a given
// level, and the announcement of the new units with text 89.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/resolver/logic_action.h"
#include "data/records/unit_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

using new_units_t = std::vector<std::shared_ptr<unit::unit_t>>;

// The target was hit, stands (HP of at least 1.0) and is no object.
bool call_reached(const act::subject_t& subject, const participant_t& target);

// Up to `count` records from 2 x count + 10 tries of `draw` (given the try's
// index); a try that gives no record adds nothing.
template <typename Draw>
std::vector<info::unitinf_t> draw_candidates(std::int32_t count, Draw&& draw) {
    std::vector<info::unitinf_t> found;
    if (count < 1) return found;
    const std::int32_t tries = 2 * count + 10;
    for (std::int32_t i = 0; i < tries && static_cast<std::int32_t>(found.size()) < count; ++i)
        if (const info::unitinf_t record = draw(i)) found.push_back(record);
    return found;
}

// Up to `count` records drawn by weight from the floor's race lottery.
std::vector<info::unitinf_t> floor_candidates(system_t& system, std::int32_t count);

// A unit of `record` at `cell` facing `facing` at exactly `level`; null when
// the battle could not make it.
std::shared_ptr<unit::unit_t> create_called(system_t& system, const info::unitinf_t& record,
                                            stratum::point_t cell, std::int32_t facing,
                                            std::int32_t level);

// announce_new_units, then text 89 when some unit came and the text is not
// empty.
void announce_called(act::action_t& act, const new_units_t& units, bool keep_entrance,
                     std::int32_t entry);

}  // namespace vessik::battle::logic
