// The kind-160 sharing of a use (see the header).
#include "battle/resolver/use_sharing.h"

#include <algorithm>
#include <memory>

#include "battle/ai/ai_traits.h"
#include "battle/resolver/logic_target_record.h"
#include "battle/resolver/resolver_conditions.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

// The passive is tested first, so a user without it keeps its conditions. The result tells the
// caller whether the use is shared. The participant must have a unit, as it is read without a
// check.
bool break_user_conditions(act::action_t& act, const info::skillinf_t& skill, participant_t& user) {
    if (!user.unit->has_passive(kBreakOnUsePassive)) return false;
    break_conditions_on_use(act, skill, user);
    return true;
}

void share_targets(const system_t& system, act::action_t& act, const info::skillinf_t& skill,
                   const unit::unit_t& user, target_list_t& targets) {
    if (player_side_flags(user) == 0) return;
    for (const auto& [id, object] : system.units) {
        // The map also holds objects that are not units, and the cast yields null for those. The
        // user is skipped because its own conditions are handled by break_user_conditions.
        auto ally = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (!ally || ally.get() == &user || player_side_flags(*ally) == 0) continue;
        // Targets are matched by unit address, and each entry must be non-null. The search is
        // repeated for every ally because appending below can invalidate iterators into the list.
        const auto known = std::find_if(targets.begin(), targets.end(), [&](const auto& target) {
            return target->unit == ally.get();
        });
        if (known != targets.end()) {
            break_conditions_on_use(act, skill, **known);
            continue;
        }
        // Appending at the end keeps the positions of the existing targets. The new record must be
        // in the list first, since the call after it works on that stored record.
        targets.push_back(std::make_unique<participant_t>(ally));
        break_conditions_on_use(act, skill, *targets.back());
    }
}

}  // namespace vessik::battle::logic
