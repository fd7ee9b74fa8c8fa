/*
 * Breaks holds between units, filters weighted id lists and switches companions off in the data
 * store. Both release routines follow the same path, one into the act list and one into an
 * action's sub-orders: the holder's release, then the unit's own, then the renewed showing of a
 * computer unit.
 */
#include "battle/logic/logic_hug.h"

#include <algorithm>

#include "battle/logic/logic_upkeep_entries.h"
#include "battle/units/npc_unit.h"
#include "battle/units/valet_unit.h"
#include "battle/view/logic_view_entries.h"
#include "battle/view/visibility_emission.h"
#include "data/records/valet_records.h"
#include "data/rules/param_store.h"

namespace vessik::battle::logic {

namespace {

// Clears bit 23 alone, so 0x800005 and 5 name the same record.
constexpr std::int32_t kParamIdMask = ~0x800000;

}  // namespace

void release_hug(act::act_list_t& acts, unit::unit_t& unit, const unit::unit_t* source) {
    if (const auto holder = unit.hugged_by()) report_hold_release(acts, source, *holder);
    report_hold_release(acts, source, unit);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        // The mark is cleared before the show is emitted, so the emission already sees the unit as
        // untracked.
        npc->tracked = false;
        emit_show(acts, *npc, true, nullptr);
    }
}

void release_hug_so(act::action_t& action, unit::unit_t& unit) {
    if (const auto holder = unit.hugged_by()) report_hold_release_so(action, *holder);
    report_hold_release_so(action, unit);
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit)) {
        npc->tracked = false;
        emit_show_batched(action, *npc, true);
    }
}

std::vector<Xorshift::weighted_t<std::int32_t>> weighted_ids_except(std::int32_t param_id,
                                                                    std::int32_t except) {
    auto ids = info::deliverable_ids(info::param_by_id(param_id & kParamIdMask), 0, false).entries;
    // The weights left are not rescaled, and the list may end up empty if it held nothing but the
    // excluded id.
    if (except != 0)
        std::erase_if(ids, [except](const auto& entry) { return entry.value == except; });
    return ids;
}

void deactivate_valet(const unit::valet_unit_t& valet) {
    data::set_valet_active(valet.companion_id(), false);
}

}  // namespace vessik::battle::logic
