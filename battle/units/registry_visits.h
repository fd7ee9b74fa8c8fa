// Answers about all companions at once, each from one walk of the battle's
// companion registry (`listeners`, walked in order-key order; an expired
// entry is skipped, and erased by an outermost walk): whether a unit could
// hit any of them with its basic attack, how near two units stand to the
// nearest other one, which of them are alive for a presentation action,
// the cells the meddling ones stand on, and the registered units handed to
// an action's own step or list.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "battle/acts/act_order.h"
#include "battle/units/listener_walk.h"
#include "battle/units/unit_object.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace act {
class action_t;
}
namespace unit {
class unit_t;
}

namespace logic {

// True at the first registered unit other than `unit` that its basic
// attack can hit; false when there is none.
bool can_hit_any_with_basic_attack(system_t& system, const unit::unit_t& unit);

// Two units and, for each, the smallest squared distance from its
// top-left cell to that of any other registered unit (the other of the two
// counts when registered; a unit never counts for itself). The caller
// starts both minima at kNoDistance, which stays when nothing else is
// registered.
inline constexpr std::int32_t kNoDistance = 0x7FFFFFFF;
struct distance_pair_t {
    const unit::unit_t* a = nullptr;
    std::int32_t a_min = kNoDistance;
    const unit::unit_t* b = nullptr;
    std::int32_t b_min = kNoDistance;
};
void nearest_other_distances(system_t& system, distance_pair_t& pair);

// A flash order (no subject, neither flag) for every registered unit.
void flash_all_units(system_t& system, act::act_list_t& acts);
// The same as flash sub-orders of the action (on the action's system).
void flash_all_units_so(system_t& system, act::action_t& action);

// A registered unit flagged for the party's DP: alive (HP of at least 1.0)
// and either a companion that answers calls or living on DP (passive kind
// 134).
bool is_flagged_unit(const unit::unit_t& unit);
// Whether some registered unit is flagged; the walk stops at the first.
bool any_flagged_unit(system_t& system);
// Calls `visit(unit::unit_t&)` for every flagged registered unit.
template <typename Visit>
void for_each_flagged_unit(system_t& system, Visit&& visit);

// Whether two ascending id sets differ in size or in any element.
bool id_sets_differ(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);

// Appends the ids of the registered units alive (HP 1.0 or more) to the
// action's living-unit list, in registry order.
void collect_living_unit_ids(system_t& system, act::action_t& action);

// Appends the cells of every registered unit's area (row by row, -1 off the
// grid) when `all` is set or the unit is meddling, in registry order.
void gather_meddling_cells(system_t& system, bool all, std::deque<stratum::grid_no>& out);

// Appends every registered unit to `out`, in registry order: sharing it, or
// by its address for a caller done with the list before any unit can go.
void collect_live_units(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& out);
void collect_live_units(system_t& system, std::vector<unit::unit_t*>& out);

// Calls an action's per-unit `step(unit::unit_t&)` for every registered
// unit, in registry order.
template <typename Step>
void visit_units_with(system_t& system, Step&& step);

template <typename Step>
void visit_units_with(system_t& system, Step&& step) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        if (auto* unit = dynamic_cast<unit::unit_t*>(&object)) step(*unit);
    });
}

template <typename Visit>
void for_each_flagged_unit(system_t& system, Visit&& visit) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        auto* unit = dynamic_cast<unit::unit_t*>(&object);
        if (unit != nullptr && is_flagged_unit(*unit)) visit(*unit);
    });
}

}  // namespace logic
}  // namespace vessik::battle
