// What a unit's level change in battle shows: the level act, a line for the
// rise or the fall, a line per newly learnt skill and a short presentation
// (btSingly 345) on every unit that learnt something. Each emitter comes as
// an order (the turn's act list) and a sub-order (the skill action being
// resolved).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_unit.h"
#include "data/records/table_queries.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The level change record: kind 2 a new best level, 1 up, -1 down, 0
// unchanged, with the best level before and after.
using level_result_t = data::level_t::change_t;

struct level_lines_t {
    std::vector<act::text_t> lines;
    // The units that learnt a skill, with the cells their presentation covers.
    std::map<gameid::UNIT_ID, act::rect_t> learners;
};

// The lines of a level change: text 4 for a fall; text 3 for a rise, then
// the skills the player learnt above its best level, or a companion learnt
// between the level before and its level now.
level_lines_t level_change_lines(const unit::unit_t& unit, const level_result_t& result,
                                 std::int32_t level_before, const stratum::point_t* cell);
// Text 5 per skill of the race's entries at `to` that is not among those at
// `from`; whether any line was added.
bool new_skill_lines(level_lines_t& lines, const unit::unit_t& unit, std::int32_t race,
                     std::int32_t from, std::int32_t to);
// Records a learner (a key already present keeps its rectangle): its own
// cells, or for a companion with a given cell the same size with its corner
// on the cell.
void note_learner(level_lines_t& lines, const unit::unit_t& unit, const stratum::point_t* cell);

// The level callbacks: `unit` changed level, `other` earned it. Nothing for
// kind 0.
void on_level_result_so(act::action_t& action, const stratum::point_t* cell,
                        const unit::unit_t& unit, const unit::unit_t& other,
                        const level_result_t& result, std::int32_t level_before, bool first);
void on_level_result(act::act_list_t& list, const unit::unit_t* source, const unit::unit_t& unit,
                     const unit::unit_t& other, const level_result_t& result,
                     std::int32_t level_before, bool first);

}  // namespace vessik::battle::logic
