// The battle actions' steps that reservations hand over to: setting a
// held unit aside and bringing it back, the list of figures that go when a
// kind-2 reservation ends, and the firing of kinds 2 and 3. A kind-2
// record's type value is the unit record whose units it releases; a kind-3
// record keeps its unit off the grid until it fires (back onto the held
// cell) or is cancelled (back where the cancelling use aims).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "data/save/floor_reserve.h"
#include "interface/game_id.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// A kind-3 reservation was made for `user`: the unit leaves the grid (its
// hugs released); `presentation`, when given, shows it there.
void reserve_position(unit::unit_t& user, const data::reserve_t<3>& record,
                      act::action_t* presentation);
// A kind-3 record was cancelled: its unit comes back onto the area the
// action aims at (the held cell without an action or an area).
void release_position(system_t& system, const data::reserve_t<3>& record, act::action_t* action);

// The units made of unit record `type`, taken out of the registry; their
// figures go.
std::vector<gameid::UNIT_ID> release_list(system_t& system, std::int32_t type);

// The firing of an expired kind-2 record: the release list of its type,
// one figure removal per unit appended to `acts`, about the last actor.
void fire_release(const data::reserve_t<2>& record, act::act_list_t& acts, system_t& system,
                  const std::weak_ptr<unit::unit_t>& last_actor);
// The firing of an expired kind-3 record: its unit returns to the held
// cell (and `partner`, when it stands off the grid, next to it), shown by
// immediate moves about the last actor.
void fire_position(const data::reserve_t<3>& record, act::act_list_t& acts, system_t& system,
                   const unit::unit_t* partner, const std::weak_ptr<unit::unit_t>& last_actor);

}  // namespace vessik::battle::logic
