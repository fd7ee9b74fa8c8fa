// Services of the turn logic, the targeting and the actions that the DP,
// level and defeat logic calls. Several are least bodies of entry points
// whose own rules belong to a later part of the battle logic; what such a
// body leaves out is said at it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"
#include "battle/logic/logic_random.h"
#include "core/basic_string.h"
#include "core/random_engine.h"
#include "data/records/condition_record.h"
#include "data/records/skill_record.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// The passive kinds these services and their callers test.
inline constexpr std::int32_t kExpBonusPassive = 15;
inline constexpr std::int32_t kDarkKeeperPassive = 131;
inline constexpr std::int32_t kDpBoundPassive = 134;
inline constexpr std::int32_t kDeathPassive = 125;

// The registered units: the computer-driven units (companions included) of
// the battle's unit map, in id order.
std::vector<std::shared_ptr<unit::unit_t>> registered_units(system_t& system);

// Adds the value (first amount) of every passive effect of `kind` on the
// unit to `sum`.
void add_passive_values(double& sum, const unit::unit_t& unit, std::int32_t kind);
// Adds the experience-bonus values (kind 15) of every live registered unit.
void add_registry_passives(system_t& system, double& sum);

// Lifts the floor's darkness once nothing keeps it up (no unit holds a
// passive of kind 131): the record goes and a `show_dark_t` (0, 1) follows,
// about the unit `source` (0: none), waiting for the actors with `instant`.
// Nothing on a lit floor or while the darkness is kept.
void clear_darkness(system_t& system, std::int32_t source, act::act_list_t& list, bool instant);
// The same inside the action being resolved: the `show_dark_so` (0, 1)
// joins the action's sub-orders.
void clear_darkness_so(system_t& system, act::action_t& action);

// The actions' condition operation for a gift without a source: gives the
// unit condition `id` through logic::unit_gain_condition (the record's
// first duration row, `bonus`, no source) and answers the condition ids
// before and after (sorted, distinct).
struct condition_lists_t {
    std::vector<std::int32_t> before;
    std::vector<std::int32_t> after;
    bool changed() const { return before != after; }
};
condition_lists_t apply_condition(unit::unit_t& unit, std::int32_t id, std::int32_t bonus = 0);
// The unit's condition ids, sorted and distinct.
std::vector<std::int32_t> condition_ids(const unit::unit_t& unit);

}  // namespace vessik::battle::logic
