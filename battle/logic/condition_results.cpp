// The turn-end step of a unit's conditions (see the header).
#include "battle/logic/condition_results.h"

#include <vector>

#include "battle/acts/act_factories.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_services.h"
#include "battle/system/system.h"
#include "battle/units/object_names.h"
#include "battle/view/logic_scope.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/rules/timed_passives.h"

namespace vessik::battle::logic {
namespace {

// Each effect of this kind keeps the condition its value names in force.
constexpr info::passive kStandingCondition = 135;
// A standing condition is given for one turn less than its record says.
constexpr std::int32_t kStandingBonus = -1;
// The removal line of a floor object.
constexpr std::int32_t kObjectRemovedText = 21;
// Side-flag bits: a party member spreads what it lost to the units of the
// linked bit.
constexpr std::uint32_t kPartyBit = 0x01;
constexpr std::uint32_t kLinkedBit = 0x02;

// Returns the ids as a separate list, so a list taken before a change can be set against one taken
// after it. A unit without a condition table gives an empty list.
condition_ids_t table_ids(const unit::unit_t& unit) {
    const data::timed_passives_t* table = unit.conditions();
    return table != nullptr ? data::entry_ids(*table) : condition_ids_t{};
}

// Gives the unit every standing condition it lacks.
void keep_standing_conditions(unit::unit_t& unit) {
    if (!unit.has_passive(kStandingCondition)) return;
    std::vector<std::int32_t> ids;
    // The ids are gathered first and applied after the visit ends, because apply_condition can
    // change the unit's conditions while its passives are still being walked.
    unit.visit_passives(kStandingCondition, [&](const info::passiveinf_t& record) {
        ids.push_back(record.target_id());
        return false;
    });
    for (const std::int32_t id : ids) {
        // The test runs again for each id, so an id named by two passives is skipped the second
        // time once the first application has taken hold. Ids without a condition record are
        // passed over.
        if (unit.has_passive_id(id) || !info::conditioninf_by_id(id)) continue;
        apply_condition(unit, id, kStandingBonus);
    }
}

void emit_floor_results(act::act_list_t& acts, unit::unit_t& unit,
                        const unit::advance_conditions_result_ex& result,
                        const unit::unit_t* partner) {
    if (result.floor_effects_expired && unit.system() != nullptr) {
        const floor_state_t& floor = unit.system()->floor_state;
        // The expired entries are already off the list, so this OR covers just the survivors,
        // while old_floor_flags was taken before the first one went. With entries flagged 0x1 and
        // 0x2 where the first runs out, before is 0x3 and remaining is 0x2.
        std::uint32_t remaining = 0;
        for (const auto& entry : floor.entries) remaining |= entry.second;
        const std::uint32_t before = result.old_floor_flags;
        const auto combined = static_cast<std::int32_t>(floor.words[0]);
        emit_marker_update(acts, unit, &before, &remaining, &combined, partner);
    }
    // These traps have already left the floor; the shared pointers in the result keep them alive,
    // so their ids and names can still be read here.
    if (result.traps_expired) emit_objects_removed(acts, unit, result.expired_traps, partner);
    for (const auto& trap : result.ticking_traps) {
        act::footer_value_t value;
        value.name = act::text_t(trap->display_name().c_str(),
                                 static_cast<std::int32_t>(trap->display_name().size()));
        acts.push_back(make_footer(unit, partner, trap->id(), std::move(value)));
    }
}

// A party member's worn-off report-flagged conditions leave every unit of
// the linked bit as well.
void spread_reported(act::act_list_t& acts, const unit::unit_t& unit,
                     const std::vector<std::int32_t>& reported, const unit::unit_t* partner) {
    system_t* system = unit.system();
    if (system == nullptr || (unit.flags() & kPartyBit) == 0 || reported.empty()) return;
    for (const auto& [key, object] : system->units) {
        auto* other = dynamic_cast<unit::unit_t*>(object.get());
        // The same bit makes unit_t::advance_conditions hold report-flagged conditions, so on
        // these units such a condition ends through this spread and not by wearing off.
        if (other == nullptr || (other->flags() & kLinkedBit) == 0) continue;
        for (const std::int32_t id : reported) {
            if (!other->has_passive_id(id)) continue;
            // The ids are taken afresh for each removal, so every order shows one step. A unit
            // holding 5 and 9, both reported, gets a change from {5, 9} to {9} and then one from
            // {9} to nothing.
            const condition_ids_t before = table_ids(*other);
            other->remove_condition(id);
            emit_condition_change(acts, *other, before, table_ids(*other), {}, partner, 0);
            emit_actor_condition(acts, *other, partner);
        }
    }
}

}  // namespace

void emit_condition_results(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* partner,
                            bool skip_advance) {
    // Comes before the skip test, so standing conditions are renewed even in a turn end that does
    // not advance.
    keep_standing_conditions(unit);
    // For the player, advance_conditions also counts the turn end and runs down traps and floor
    // effects, so skipping it leaves those as they were too.
    if (skip_advance) return;
    const std::unique_ptr<unit::advance_conditions_result_t> result = unit.advance_conditions();
    if (result->changed) {
        // ids_before was stored during the advance and table_ids reads the table as it is now, so
        // no removal may come between the advance and this line.
        emit_condition_change(acts, unit, result->ids_before, table_ids(unit), {}, partner, 0);
        emit_actor_condition(acts, unit, partner);
    }
    // The player's advance returns the extended record behind the base pointer; for a plain unit's
    // record the cast gives null. It does not depend on `changed`, since traps and floor effects
    // can run out while the unit's own table stays the same.
    if (const auto* player = dynamic_cast<const unit::advance_conditions_result_ex*>(result.get()))
        emit_floor_results(acts, unit, *player, partner);
    spread_reported(acts, unit, result->reported, partner);
}

// The marks are read at the moment of the call, so call this after the unit's conditions have
// changed, as the callers above do.
void emit_actor_condition(act::act_list_t& acts, const unit::unit_t& unit,
                          const unit::unit_t* partner) {
    acts.push_back(
        make_actor_condition(unit, partner, unit.condition_marks(), unit.effect_marks()));
}

void emit_objects_removed(act::act_list_t& acts, const unit::unit_t& unit,
                          const std::vector<std::shared_ptr<unit::ltrap_t>>& objects,
                          const unit::unit_t* partner) {
    for (const auto& object : objects) {
        if (!object) continue;
        auto gone = make_unit_pair_order<act::del_unit_actor_t>(unit, partner);
        gone->target = object->id();
        gone->time = 0.0;
        acts.push_back(std::move(gone));
        data::text_builder_t builder = data::text_table().plain(kObjectRemovedText);
        acts.push_back(
            make_unit_log_act(unit, partner, unit::append_lower_name(builder, *object).to_text()));
    }
}

void refresh_all_condition_marks(system_t& system, act::act_list_t& acts) {
    unit::append_conditions_reset();
    for (const auto& [id, object] : system.units) {
        auto* unit = dynamic_cast<unit::unit_t*>(object.get());
        if (unit == nullptr) continue;
        // The caches go before the marks are read below, so that the order does not carry marks
        // worked out before the floor-wide change.
        unit->invalidate_caches();
        auto marks = std::make_shared<act::actor_condition_t>();
        marks->chain_by_unit = false;
        marks->wait_for_actors = true;
        marks->target = unit->id();
        // Both lists are read from the unit now; old_conditions carries its present condition
        // marks, not a state from before the change.
        marks->new_conditions = unit->effect_marks();
        marks->old_conditions = unit->condition_marks();
        acts.push_back(std::move(marks));
    }
}

}  // namespace vessik::battle::logic
