// The per-unit actions of the diagnostic commands.
#include "battle/diagnostics/unit_actions.h"

#include <algorithm>

#include "battle/diagnostics/hud_pushes.h"
#include "battle/logic/condition_results.h"
#include "battle/logic/logic_condition_emitters.h"
#include "battle/system/system.h"
#include "battle/units/valet_unit.h"
#include "data/records/valet_records.h"
#include "data/save/data_store.h"

namespace vessik::battle::diagnostics {
namespace {

// The highest level asked for; raise_companion_level lowers it further if the companions' own cap
// is smaller.
constexpr std::int32_t kTopLevel = 99;

// Gives null for a unit that is not a companion. The actions below then return at once, so they
// can be called on every unit of the battle.
unit::valet_unit_t* companion(unit::unit_t& unit) {
    return dynamic_cast<unit::valet_unit_t*>(&unit);
}

// Stores the HP within its maximum; reads of a larger stored HP clamp too.
void store_hp_within_maximum(unit::valet_unit_t& valet) {
    valet.set_hp_direct(std::min(valet.current_hp(), valet.max_hp()), false);
}

}  // namespace

void refresh_unit_passives(unit::unit_t& unit, act::act_list_t& orders) {
    const data::timed_passives_t* table = unit.conditions();
    if (table == nullptr || table->empty()) return;
    logic::condition_ids_t kinds;
    for (const info::passive kind : unit.passive_kinds())
        kinds.push_back(static_cast<std::int32_t>(kind));
    // std::unique drops only neighbouring repeats, so the list must be sorted first: {7, 3, 7}
    // becomes {3, 7, 7} and then {3, 7}.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    logic::emit_condition_change(orders, unit, kinds, kinds, {}, nullptr, 0);
    logic::emit_actor_condition(orders, unit, nullptr);
}

void raise_companion_level(system_t& system, unit::unit_t& unit) {
    unit::valet_unit_t* valet = companion(unit);
    if (valet == nullptr) return;
    const std::int32_t id = valet->companion_id();
    data::valet_record_t* record = data::find_valet(id);
    // A companion without a saved record is left alone, since its peak could not be noted.
    if (record == nullptr) return;
    const data::level_t::change_t change =
        valet->set_level(std::min(kTopLevel, data::max_valet_level()));
    if (change.change == 0) return;
    // The caches are dropped before the peak is noted and the level is read for the panel, so
    // neither step comes before the refresh.
    valet->invalidate_caches();
    data::note_valet_peak_of(id, *record);
    push_valet_level(system, valet->id(), valet->level());
}

void refresh_companion_hp(system_t& system, unit::unit_t& unit) {
    unit::valet_unit_t* valet = companion(unit);
    if (valet == nullptr) return;
    store_hp_within_maximum(*valet);
    // The inner push runs first and its node becomes the `after` of the outer one, so the panel
    // waits for the gauge.
    push_valet_hp(system, *valet, push_actor_hp(system, *valet));
}

void refresh_companion_hp_panel_first(system_t& system, unit::unit_t& unit) {
    unit::valet_unit_t* valet = companion(unit);
    if (valet == nullptr) return;
    store_hp_within_maximum(*valet);
    // The same nesting turned round: the gauge waits for the panel.
    push_actor_hp(system, *valet, push_valet_hp(system, *valet));
}

}  // namespace vessik::battle::diagnostics
