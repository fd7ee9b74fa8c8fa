// The battle actions' steps that reservations hand over to: holding and
// freeing a unit's cell, the list of figures that go when a kind-2
// reservation ends, and the firing of kinds 2 and 3. These are least bodies
// until the battle actions exist; what each one leaves out is said at it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/act_order.h"
#include "data/floor_reserve.h"
#include "interface/game_id.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// A kind-3 reservation was made for `user` at its first cell. Least body:
// the cell is not held apart from the record itself, which the movement of
// the computer units already reads.
void reserve_position(unit::unit_t& user, const data::reserve_t<3>& record);
// A kind-3 record was cancelled. Least body: nothing to free beyond the
// record, which the caller removes.
void release_position(const data::reserve_t<3>& record);

// The units whose figures go when the objects of `type` are released.
// Least body: no object carries a release type yet, so the list is empty.
std::vector<gameid::UNIT_ID> release_list(system_t& system, std::int32_t type);

// The firing of an expired kind-2 record: the release list of its type,
// appended as an order when not empty. Least body: the release list is
// empty, so nothing is appended.
void fire_release(const data::reserve_t<2>& record, act::act_list_t& acts, system_t& system,
                  const std::weak_ptr<unit::unit_t>& last_actor);
// The firing of an expired kind-3 record. Least body: the hold simply ends
// with its record; no order is appended.
void fire_position(const data::reserve_t<3>& record, act::act_list_t& acts, system_t& system,
                   const unit::unit_t* partner, const std::weak_ptr<unit::unit_t>& last_actor);

}  // namespace vessik::battle::logic
