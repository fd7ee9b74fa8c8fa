// The least bodies of the turn logic's, targeting's and actions' services
// (see the header).
#include "battle/logic/logic_services.h"

#include <algorithm>

#include "battle/acts/act_orders.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/target_relations.h"
#include "battle/damage/condition_adding.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "data/records/master_tables.h"

namespace vessik::battle::logic {

std::vector<std::shared_ptr<unit::unit_t>> registered_units(system_t& system) {
    // The result shares ownership of the units, so they stay alive for the caller even if the map
    // drops them meanwhile.
    std::vector<std::shared_ptr<unit::unit_t>> units;
    for (const auto& [id, object] : system.units)
        if (auto npc = std::dynamic_pointer_cast<unit::npc_unit_t>(object)) units.push_back(npc);
    return units;
}

// Unlike passive_sum, this adds each effect's amount without looking at its condition. The sum is
// added to, not reset, so the caller sets its start value.
void add_passive_values(double& sum, const unit::unit_t& unit, std::int32_t kind) {
    unit.visit_passives(kind, [&](const auto& record) {
        sum += info::passiveinf_t(record).amount_a();
        return false;
    });
}

void add_registry_passives(system_t& system, double& sum) {
    for (const auto& unit : registered_units(system))
        if (unit->hp() >= 1.0) add_passive_values(sum, *unit, kExpBonusPassive);
}

namespace {

// Frees the floor's darkness record unless the floor is lit or some unit
// keeps the darkness up; whether it went.
bool lift_darkness(system_t& system) {
    // The test for a record comes first, so a lit floor never asks whether the darkness is kept.
    // Both callers report only on true, which keeps a second call from announcing the same lifting
    // again.
    if (!system.floor_state.darkness || darkness_kept(system, false)) return false;
    system.floor_state.darkness.reset();
    return true;
}

}  // namespace

void clear_darkness(system_t& system, std::int32_t source, act::act_list_t& list, bool instant) {
    if (!lift_darkness(system)) return;
    auto dark = std::make_shared<act::show_dark_t>();
    // A source of 0 passes through as the unit id of no unit.
    dark->unit = static_cast<gameid::UNIT_ID>(source);
    dark->wait_for_actors = instant;
    dark->level = 0.0f;
    dark->source = 1;
    list.push_back(std::move(dark));
}

void clear_darkness_so(system_t& system, act::action_t& action) {
    if (!lift_darkness(system)) return;
    // The sub-order is given neither a unit nor a wait setting here, unlike the order in
    // clear_darkness.
    auto dark = std::make_unique<act::show_dark_so>();
    dark->level = 0.0f;
    dark->source = 1;
    action.suborders.push_back(std::move(dark));
}

std::vector<std::int32_t> condition_ids(const unit::unit_t& unit) {
    std::vector<std::int32_t> ids;
    if (const data::timed_passives_t* table = unit.conditions())
        for (const auto& [kind, entry] : *table)
            if (entry.condition) ids.push_back(entry.condition.id());
    // Sorting must come before unique, which removes only neighbouring repeats: 7, 3, 7 becomes 3,
    // 7. The fixed order also lets two lists be compared directly.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

condition_lists_t apply_condition(unit::unit_t& unit, std::int32_t id, std::int32_t bonus) {
    condition_lists_t lists;
    // Must be read before the condition is given. Since the lists hold distinct ids, another entry
    // of an id already held leaves them equal and changed() answers false.
    lists.before = condition_ids(unit);
    const info::conditioninf_t condition = info::conditioninf_by_id(id);
    unit_gain_condition(unit, nullptr, condition, 0, kTurnsFromRecord, bonus);
    lists.after = condition_ids(unit);
    return lists;
}

}  // namespace vessik::battle::logic
