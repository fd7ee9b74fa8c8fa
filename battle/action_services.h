// What the skill resolver's actions ask of the battle logic beyond their own
// rules: the presentation action of a use, sub-orders pushed onto it, the
// refresh of every unit's condition marks inside it, the sweeps over the
// saved reservations, and a few tests over units and target records. Game
// thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "battle/act_action.h"
#include "battle/act_order.h"
#include "battle/act_unit.h"
#include "battle/unit_object.h"
#include "data/skill_record.h"
#include "dungeon/grid.h"
#include "interface/act_records.h"
#include "interface/game_id.h"

namespace vessik::battle {
class system_t;
}

namespace vessik::battle::logic {

// The presentation action of a use on `system` by `user` (its view):
// `voice_always` reduced to 0 or 1; with a warp `destination` the action's
// warp record, naming the active player (0 when there is none).
std::shared_ptr<act::action_t> make_action_act(
    system_t* system, const act::user_t& user, std::uint8_t voice_always,
    const std::shared_ptr<Interface::warp_description_t>& destination, std::uint8_t voice_timing,
    const info::skillinf_t& skill, std::int32_t value);

// Appends `suborder` to the action's sub-orders, or inserts it before all of
// them; nothing for a null one.
void push_sub_order(act::action_t& action, std::unique_ptr<act::suborder_t> suborder);
void push_sub_order_front(act::action_t& action, std::unique_ptr<act::suborder_t> suborder);
// Appends the erasure of the units' figures: no display link, no smoke.
void push_erase_actors(act::action_t& action, std::vector<gameid::UNIT_ID>&& units);
// Appends the erasure of one unit's figure, keeping `link` alive until it
// plays.
void push_erase_actor(act::action_t& action, gameid::UNIT_ID unit, std::shared_ptr<void> link,
                      bool late);
// Appends a refresh of the unit's condition marks with the two lists.
void push_actor_condition_so(act::action_t& action, const unit::unit_t& unit,
                             std::vector<std::int32_t>&& marks,
                             std::vector<act::condition_effect_t>&& effects, bool late);
// Appends a touch of the radar at the cells (-1 none).
void push_touch_ladar_so(act::action_t& action, std::vector<stratum::grid_no>&& cells);

// Drops the shared appended conditions, then for every unit of the unit map
// in id order drops its caches and appends the refresh of its condition
// marks.
void refresh_condition_marks(system_t& system, act::action_t& action);

// The unit ids a sweep concerns.
using unit_id_set_t = std::unordered_set<std::uint32_t>;
// Removes every reservation of the units in `units`: a kind-2 record first
// appends the erasure of its release list (when not empty), a kind-3 record
// frees its position.
void release_reservations_in(const unit_id_set_t& units, act::action_t& action);
// The same for every reservation.
void release_all_reservations(act::action_t& action);
// The unit leaves the reservations: its kind-2 records go, its kind-3
// records free their position and stay, its kind-1 records stay.
void release_unit_reservations(const unit::unit_t& unit, act::action_t& action);

// Whether any unit of the registry holds one of the two marker conditions;
// `fallback` when none does.
bool any_unit_has_marker_condition(system_t& system, bool fallback);

// Whether the unit's memory agrees with `sense`: 0 always; for a computer
// unit (whose AI then starts recording the skills it uses) above 0 when
// `id` is among its used skills, below 0 when it is not; true for others.
bool ai_remembers(unit::unit_t& unit, std::int32_t id, std::int32_t sense);

// The last act target record of the unit; `last` when there is none.
template <typename It>
It find_last_by_id(It first, It last, const unit::unit_t& unit);

template <typename It>
It find_last_by_id(It first, It last, const unit::unit_t& unit) {
    const gameid::UNIT_ID id = unit.id();
    for (It at = last; at != first;) {
        --at;
        if (at->id == id) return at;
    }
    return last;
}

}  // namespace vessik::battle::logic
