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
#include <utility>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/acts/act_unit.h"
#include "battle/units/unit_object.h"
#include "data/records/skill_record.h"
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

// Appends the unit's HP gauge: its side flags and id, the HP after the
// change and the HP maximum shown, the footer argument, and whether it shows
// at once.
void push_show_hp(act::action_t& action, const unit::unit_t& unit, double hp_after, double hp_max,
                  std::int32_t footer_arg, bool immediate);
// Appends a screen shake of `amplitude` for `duration` seconds, `lead` of
// them before the moment; `late` plays it after the hit.
void push_shake_so(act::action_t& action, double amplitude, double duration, bool late,
                   double lead);
// Appends the fade-in of the entries (unit, watched token) at the moment of
// timing N, with the two fade options and the requests' rank.
template <int N>
void push_shows_so(act::action_t& action, std::vector<act::show_entry_t>&& entries, bool fade_opt_a,
                   bool fade_opt_b, std::int32_t fade_arg) {
    auto shows = std::make_unique<act::shows_so<N>>();
    shows->entries = std::move(entries);
    shows->fade_opt_a = fade_opt_a;
    shows->fade_opt_b = fade_opt_b;
    shows->fade_arg = fade_arg;
    action.suborders.push_back(std::move(shows));
}

// The costs display of `unit` with every value absent (NaN HP and DP,
// unset MP and TP, maxima alike) and no speech; the payers fill theirs.
std::unique_ptr<act::show_consumed_t> make_show_consumed(gameid::UNIT_ID unit);
// The removal of floor object `object`'s figure at once; about no unit, it
// waits for actors.
std::shared_ptr<act::del_unit_actor_t> make_del_unit_actor(gameid::UNIT_ID object);
// The release of `object` (the reference is shared) after the unit's earlier
// orders; it waits for actors.
std::shared_ptr<act::discard_t> make_discard(const unit::unit_t& unit,
                                             const std::shared_ptr<void>& object);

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
