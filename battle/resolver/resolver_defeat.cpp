// The skill resolver's bookkeeping of fallen units (see the header).
#include "battle/resolver/resolver_defeat.h"

#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_defeat.h"
#include "battle/logic/logic_hug.h"
#include "battle/logic/logic_services.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/valet_unit.h"

namespace vessik::battle::logic {
namespace {

// The kind rule shared by both settlings, before the kind-2 value.
std::int32_t forced_kind(const info::skillinf_t& skill, std::uint32_t fall,
                         const unit::unit_t* attacker, bool forced) {
    // This test comes first, so a fall without a cause stays kind 6 even when forced is set or the
    // skill is the forcing one.
    if (fall == kFallWithoutCause) return kCauselessDefeat;
    // The attacker may be null; its record test is then skipped, and the flag and the skill id
    // decide alone.
    if (forced || (attacker != nullptr && unit_record_bit_45_6(*attacker)) ||
        skill.id() == kForcingSkill)
        return kForcedDefeat;
    return kOrdinaryDefeat;
}

}  // namespace

bool settle_defeat(defeat_context_t& context, const info::skillinf_t& skill, act::action_t& action,
                   defeat_record_t& d, const std::shared_ptr<unit::unit_t>& fallen,
                   unit::unit_t* attacker, bool forced, std::int32_t kind2) {
    if (d.fall == kNoFall) return false;
    std::int32_t kind = forced_kind(skill, d.fall, attacker, forced);
    // Only an ordinary defeat gives way to the caller's value: with kind2 = 1, kind 0 becomes 2,
    // while 5 and 6 stay as they are.
    if (kind == kOrdinaryDefeat && kind2 != 0) kind = kCallerDefeat;
    d.kind = kind;
    remove_defeated_unit(context, action, attacker, fallen, kind);
    return true;
}

void settle_defeat_by_id(defeat_context_t& context, const info::skillinf_t& skill,
                         const system_t& system, act::action_t& action, unit::unit_t* attacker,
                         bool forced, defeat_record_t* d) {
    if (d == nullptr || d->fall == kNoFall) return;
    const auto found = system.units.find(d->unit_id);
    if (found == system.units.end()) return;
    // The map can hold objects that are not units, and these are passed over. The cast result is
    // an owning copy, so the unit outlives the erasure of its map entry.
    auto fallen = std::dynamic_pointer_cast<unit::unit_t>(found->second);
    if (!fallen) return;
    d->kind = forced_kind(skill, d->fall, attacker, forced);
    remove_defeated_unit(context, action, attacker, fallen, d->kind);
}

void remove_defeated_unit(defeat_context_t& context, act::action_t& action, unit::unit_t* attacker,
                          const std::shared_ptr<unit::unit_t>& fallen, std::int32_t kind) {
    unit::unit_t& u = *fallen;
    // The list takes shared ownership, which keeps u valid after the map lets go of it.
    context.removed.push_back(fallen);
    if (is_boss(u)) context.boss_ids.insert(u.id());
    if (is_companion(u)) context.companion_fell = true;
    release_hug_so(action, u);
    // The change counter moves only when an entry really went, so removing the same unit again
    // does not count as a map change.
    if (context.system->units.erase(u.id()) != 0) ++context.system->unit_map_changes;
    // Insertion fails when this unit was already handled for this action, which ends the call
    // before the kind-specific step. Under a different action the same unit passes again.
    if (!context.handled[&action].insert(u.id()).second) return;
    if (auto* player = dynamic_cast<unit::player_unit_t*>(&u)) {
        record_player_defeat(*context.system, attacker, *player, kind, nullptr);
    } else if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) {
        // The passive is read before the leaving step, so nothing that step does to the valet can
        // alter the answer.
        const bool kept_dark = valet->has_passive(kDarkKeeperPassive);
        remember_leaving_valet(*valet);
        if (kept_dark) clear_darkness_so(*context.system, action);
    } else if (dynamic_cast<unit::enemy_unit_t*>(&u) != nullptr) {
        const info::skillinf_t skill = action.skill_record();
        defeat_suborders(action, attacker, u, &skill, kind, context.level_cell);
    }
}

}  // namespace vessik::battle::logic
