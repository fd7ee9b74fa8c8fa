// Which candidate group of a use becomes its target: the target computation
// offers groups (a cell, the cells to show and the units there), and the
// resolution takes one of them by the aimed unit, the user's side and the
// distance from the user.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/resolver/target_computation.h"

namespace vessik::battle::logic {

// Empties the units of every group none of whose units overlaps the group's
// cell (the uses of an item's plain skill).
void drop_units_off_cell(std::vector<target_entry_t>& groups);

// The index of the chosen group of `groups`, -1 when there is none:
// - with an aimed unit that is still alive: among the groups holding a unit
//   that overlaps it, else among those lying in the same one of the eight
//   directions from the user as it, the one with the most units (the
//   earlier on ties); when there is no such group, the rules below;
// - when `prefers_real_units` (a companion or ranked user) and some groups
//   hold a unit whose btUnit record lacks bit 1 of byte 70, the groups
//   without one are dropped;
// - then the group whose centre is nearest the centre of `user_area`, the
//   earlier on ties.
std::int32_t choose_target_group(const std::vector<target_entry_t>& groups,
                                 const stratum::rect_t& user_area, const unit::unit_t* aimed,
                                 bool prefers_real_units);

}  // namespace vessik::battle::logic
