// The visibility updates over the visibility roster (see the header).
#include "battle/view/roster_visibility.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "battle/units/npc_unit.h"
#include "battle/view/visibility_emission.h"

namespace vessik::battle::logic {
namespace {

// Every live unit of the roster in order; gone units leave it. A unit
// enlisted during the walk is visited too.
template <typename Visit>
void walk_roster(Visit&& visit) {
    std::vector<std::weak_ptr<unit::npc_unit_t>>& roster = unit::pending_npc_units();
    for (std::size_t i = 0; i < roster.size();) {
        const std::shared_ptr<unit::npc_unit_t> npc = roster[i].lock();
        if (!npc) {
            roster.erase(roster.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        visit(*npc);
        ++i;
    }
}

}  // namespace

void update_roster_visibility(act::act_list_t& acts, const unit::unit_t& viewer) {
    visibility_emitter_t emitter(acts);
    walk_roster([&](unit::npc_unit_t& npc) { npc.update_visibility(emitter, true, &viewer); });
}

void update_roster_visibility_so(act::action_t& action) {
    visibility_emitter_t emitter(action);
    walk_roster([&](unit::npc_unit_t& npc) { npc.update_visibility_batched(emitter); });
}

}  // namespace vessik::battle::logic
