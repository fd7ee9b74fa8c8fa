// The turn-end step of a unit's conditions as the turn logic plays it: the
// standing conditions are kept in force, the conditions advance, and what
// changed becomes orders: the unit's condition marks, the floor effects
// that ended, the traps that ran out or ticked, and conditions a party
// member lost that its linked units lose as well.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_order.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
class ltrap_t;
}  // namespace unit
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The whole turn-end step for `unit`; with `skip_advance` only the standing
// conditions are kept in force and nothing is appended. Orders go to the
// unit, or to the pair with `partner`.
void emit_condition_results(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                            bool skip_advance);

// An order that refreshes the condition marks on the unit's figure.
void emit_actor_condition(act::act_list_t& acts, const unit::unit_t& unit,
                          const unit::unit_t* partner);

// For each object (empty pointers skipped), in order: its figure leaves and
// its removal line (text 21 with the object's name) follows.
void emit_objects_removed(act::act_list_t& acts, const unit::unit_t& unit,
                          const std::vector<std::shared_ptr<unit::ltrap_t>>& objects,
                          const unit::unit_t* partner);

// After a floor-wide change: drops the shared appended conditions and every
// unit's caches, then appends one condition-marks order (no subject) per
// unit of the battle's unit map, in id order.
void refresh_all_condition_marks(system_t& system, act::act_list_t& acts);

}  // namespace vessik::battle::logic
