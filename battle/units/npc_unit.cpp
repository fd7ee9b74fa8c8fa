// Visibility bookkeeping of computer units and the pending list.
#include "battle/units/npc_unit.h"

namespace vessik::battle::unit {
namespace {

// Turns the answers of visibility_change into hide and show acts, for units that held the tracked
// passive when start_visibility ran. Both update methods enlist the unit before asking, so it is
// on the pending list ahead of its first act. The list holds weak pointers, so a reader must
// expect units that are already gone.
constexpr info::passive kTrackedKind = 91;

std::vector<std::weak_ptr<npc_unit_t>> g_pending;

}  // namespace

std::vector<std::weak_ptr<npc_unit_t>>& pending_npc_units() {
    return g_pending;
}

bool npc_unit_t::controller_flag() const {
    return tracked && controllers().ai && controllers().ai->hidden;
}

void npc_unit_t::start_visibility() {
    tracked = has_passive(kTrackedKind);
    visibility_value = 1.0;
    enlist_state = tracked ? -1 : 1;
}

void npc_unit_t::enlist() {
    if (enlist_state >= 0) return;
    // No shared pointer exists yet while a constructor runs, hence the wait for the first update.
    // A failed lock leaves the state at -1, so a later update tries again.
    const auto self = weak_from_this().lock();
    if (!self) return;
    enlist_state = 1;
    g_pending.push_back(std::static_pointer_cast<npc_unit_t>(self));
}

void npc_unit_t::update_visibility(visibility_acts_i& acts, bool flag, const unit_t* viewer) {
    if (!tracked) return;
    enlist();
    switch (visibility_change(flag)) {
        case visibility_change_t::hidden:
            acts.hide(*this, viewer);
            break;
        case visibility_change_t::shown:
            acts.show(*this, viewer);
            break;
        case visibility_change_t::none:
            break;
    }
}

void npc_unit_t::update_visibility_batched(visibility_acts_i& acts) {
    if (!tracked) return;
    enlist();
    switch (visibility_change(true)) {
        case visibility_change_t::hidden:
            acts.hide_batched(*this);
            break;
        case visibility_change_t::shown:
            acts.show_batched(*this);
            break;
        case visibility_change_t::none:
            break;
    }
}

}  // namespace vessik::battle::unit
