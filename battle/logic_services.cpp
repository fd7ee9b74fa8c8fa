// The least bodies of the turn logic's, targeting's and actions' services
// (see the header).
#include "battle/logic_services.h"

#include <algorithm>

#include "battle/act_orders.h"
#include "battle/act_suborders.h"
#include "battle/npc_unit.h"
#include "battle/player_unit.h"
#include "battle/system.h"
#include "data/master_tables.h"

namespace vessik::battle::logic {

// Keeps just the objects that cast to npc_unit_t, in the order system.units yields them. The list
// shares ownership, so a unit in it stays alive while a caller works through it.
std::vector<std::shared_ptr<unit::unit_t>> registered_units(system_t& system) {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, object] : system.units)
        if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(object)) units.push_back(npc);
    return units;
}

// Adds to the caller's running sum instead of resetting it, so one sum can gather the passives of
// several units.
void add_passive_values(double& sum, const unit::unit_t& unit, std::int32_t kind) {
    unit.visit_passives(kind, [&](const auto& record) {
        sum += info::passiveinf_t(record).amount_a();
        return false;
    });
}

void add_registry_passives(system_t& system, double& sum) {
    // A unit with less than 1.0 HP counts as down and gives nothing: 0.5 HP is left out, 1.0 is
    // counted.
    for (const auto& unit : registered_units(system))
        if (unit->hp() >= 1.0) add_passive_values(sum, *unit, kExpBonusPassive);
}

void clear_darkness(system_t&, std::int32_t, act::act_list_t&, bool) {}

void clear_darkness_so(act::action_t&) {}

basic_string_t<char> condition_text(const info::conditioninf_t&, const std::vector<std::int32_t>&,
                                    const std::vector<std::int32_t>&, std::int32_t, bool, bool) {
    return {};
}

std::vector<std::int32_t> condition_ids(const unit::unit_t& unit) {
    std::vector<std::int32_t> ids;
    // A unit without a condition table gives an empty list, and entries that carry no condition
    // are skipped.
    if (const data::timed_passives_t* table = unit.conditions())
        for (const auto& [kind, entry] : *table)
            if (entry.condition) ids.push_back(entry.condition.id());
    // std::unique drops only neighbouring repeats, so the sort has to come first: ids 7, 3, 7
    // become 3, 7, 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

condition_lists_t apply_condition(unit::unit_t& unit, std::int32_t id) {
    condition_lists_t lists;
    // Must be read before add_passive changes the table. As the lists hold no repeats, a condition
    // the unit already carried does not show up as a new id.
    lists.before = condition_ids(unit);
    unit.add_passive(info::conditioninf_by_id(id), 1);
    lists.after = condition_ids(unit);
    return lists;
}

}  // namespace vessik::battle::logic
