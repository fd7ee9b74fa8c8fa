// The companion-registry walks of the turn logic (see the header).
#include "battle/units/registry_visits.h"

#include <algorithm>
#include <memory>

#include "battle/acts/act_action.h"
#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_services.h"
#include "battle/units/listener_walk.h"
#include "battle/units/unit_object.h"
#include "battle/units/valet_unit.h"

namespace vessik::battle::logic {
namespace {

// The registered unit behind a walked object; null for any other object.
const unit::unit_t* as_unit(const unit::object_t& object) {
    return dynamic_cast<const unit::unit_t*>(&object);
}

// The squared distance between two top-left cells, wrapping as 32-bit
// integers do.
std::int32_t squared_distance(const unit::unit_t& a, const unit::unit_t& b) {
    // The subtraction is unsigned so that it wraps instead of overflowing, and squaring cancels
    // the sign: cells (2,1) and (5,5) give 2^32-3 and 2^32-4, whose squares wrap to 9 and 16, so
    // the result is 25.
    const auto dx =
        static_cast<std::uint32_t>(a.area().x0) - static_cast<std::uint32_t>(b.area().x0);
    const auto dy =
        static_cast<std::uint32_t>(a.area().y0) - static_cast<std::uint32_t>(b.area().y0);
    return static_cast<std::int32_t>(dx * dx + dy * dy);
}

}  // namespace

// The callback's true ends the walk and becomes the answer. The unit is left out by address, so it
// must be the registered object itself and not a copy.
bool can_hit_any_with_basic_attack(system_t& system, const unit::unit_t& unit) {
    return event_broadcast(system.listeners, [&](unit::object_t& object) {
        const unit::unit_t* other = as_unit(object);
        return other != nullptr && other != &unit && can_hit_with_basic_attack(unit, *other);
    });
}

// The callback returns nothing, so the walk covers the whole registry. Minima are only ever
// lowered from what the caller put in the pair: others at squared distances 25 and then 4 take
// kNoDistance to 25 and then to 4.
void nearest_other_distances(system_t& system, distance_pair_t& pair) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        const unit::unit_t* other = as_unit(object);
        if (other == nullptr) return;
        // Each half works alone, and a null pointer leaves its minimum untouched.
        if (pair.a != nullptr && other != pair.a) {
            const std::int32_t d = squared_distance(*pair.a, *other);
            if (d < pair.a_min) pair.a_min = d;
        }
        if (pair.b != nullptr && other != pair.b) {
            const std::int32_t d = squared_distance(*pair.b, *other);
            if (d < pair.b_min) pair.b_min = d;
        }
    });
}

void flash_all_units(system_t& system, act::act_list_t& acts) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        const unit::unit_t* unit = as_unit(object);
        if (unit == nullptr) return;
        auto flash = std::make_shared<act::flash_unit_t>();
        flash->chain_by_unit = false;
        flash->wait_for_actors = false;
        // The order carries the unit's id, not a pointer, so it does not keep the unit alive.
        flash->target = unit->id();
        acts.push_back(std::move(flash));
    });
}

void flash_all_units_so(system_t& system, act::action_t& action) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        if (const unit::unit_t* unit = as_unit(object))
            action.suborders.push_back(
                std::make_unique<act::flash_unit_so>(unit->id(), act::rect_of(*unit)));
    });
}

bool is_flagged_unit(const unit::unit_t& unit) {
    // HP below 1.0 rules a unit out before either mark is looked at, so 0.5 HP counts as dead.
    if (unit.hp() < 1.0) return false;
    const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit);
    return (valet != nullptr && valet->call_mark()) || unit.has_passive(kDpBoundPassive);
}

bool any_flagged_unit(system_t& system) {
    return event_broadcast(system.listeners, [](unit::object_t& object) {
        const unit::unit_t* unit = as_unit(object);
        return unit != nullptr && is_flagged_unit(*unit);
    });
}

bool id_sets_differ(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    // Elements are compared position by position, so both lists must be sorted alike: {1,2} and
    // {2,1} would count as different. The size test comes first because std::equal reads as many
    // elements from b as a holds.
    return a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin());
}

// Ids are appended without clearing the list, so a second call on the same action adds them again.
// Nothing here sorts them by id.
void collect_living_unit_ids(system_t& system, act::action_t& action) {
    event_broadcast(system.listeners, [&](unit::object_t& object) {
        const unit::unit_t* other = as_unit(object);
        if (other != nullptr && other->hp() >= 1.0) action.living_units.push_back(other->id());
    });
}

void gather_meddling_cells(system_t& system, bool all, std::deque<stratum::grid_no>& out) {
    visit_units_with(system, [&](unit::unit_t& unit) { collect_meddling_cells(unit, all, out); });
}

// There is no HP test: a registered unit with 0 HP is listed too.
void collect_live_units(system_t& system, std::vector<std::shared_ptr<unit::unit_t>>& out) {
    visit_units_with(system, [&](unit::unit_t& unit) {
        // The static cast is enough because visit_units_with has already checked the type. The new
        // pointer shares ownership with the existing ones, so the list keeps its units alive.
        out.push_back(std::static_pointer_cast<unit::unit_t>(unit.shared_from_this()));
    });
}

void collect_live_units(system_t& system, std::vector<unit::unit_t*>& out) {
    visit_units_with(system, [&](unit::unit_t& unit) { out.push_back(&unit); });
}

}  // namespace vessik::battle::logic
