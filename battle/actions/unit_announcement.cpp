// Announcing new units (see the header).
#include "battle/actions/unit_announcement.h"

#include <algorithm>
#include <set>

#include "battle/actions/summon_random.h"
#include "battle/acts/act_suborders.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "battle/view/logic_scope.h"
#include "battle/view/target_scans.h"

namespace vessik::battle::logic {

// Makes units that already exist part of the running action, in two passes. The first puts them
// through the active player's view scan and collects the ids left out of sight; the second marks
// their controllers, builds their sub-orders and extends the preload list and system->added_units.
// The scan must come first, because its result decides each figure's entry and its scope
// sub-orders go ahead of the figures. The battle is taken from the first unit, so the units of one
// call must belong together.
bool announce_new_units(act::action_t& action,
                        const std::vector<std::shared_ptr<unit::unit_t>>& units, bool keep_entrance,
                        std::int32_t entry) {
    if (units.empty()) return false;
    system_t* system = units.front()->system();

    std::set<gameid::UNIT_ID> unseen;
    if (system != nullptr) {
        if (const auto player = active_player(*system)) {
            pc_t& view = unit_pc_get(*player);
            if (view.view_scope) {
                scoped_t record;
                record.shared = &view.markers;
                for (const auto& unit : units) {
                    // The scan's verdict is read from the record: if `leaving` grew during this
                    // one call, this unit was put out of sight.
                    const std::size_t before = record.leaving.size();
                    consider_target(record, *player, static_cast<std::int32_t>(*view.view_scope),
                                    *unit, kRevealByObject);
                    if (record.leaving.size() > before) unseen.insert(unit->id());
                }
                emit_scope_suborders(action, record, false, 0, false);
            }
        }
    }

    for (const auto& unit : units) {
        if (ai_t* ai = computer_controller(*unit)) {
            if (!keep_entrance) ai->skill_used = ai->moved = ai->third_round = ai->done = true;
            ai->summoned = true;
        }
        auto add = std::make_unique<act::add_actor_t>(unit);
        add->target = unit->id();
        add->hp_after = unit->hp();
        add->hp_max = unit->max_hp();
        add->old_conditions = unit->condition_marks();
        add->new_conditions = unit->effect_marks();
        add->entry = unseen.contains(unit->id()) ? kEntryHeldHidden : entry;
        action.suborders.push_back(std::move(add));
        if (!action.preload) action.preload = std::make_unique<std::vector<gameid::UNIT_ID>>();
        // A unit without a record still gets its sub-order and is only missing from the preload
        // list.
        if (const info::unitinf_t& record = unit->current_record())
            action.preload->push_back(static_cast<gameid::UNIT_ID>(record.id()));
        if (system != nullptr) system->added_units.push_back(unit);
    }
    return true;
}

}  // namespace vessik::battle::logic
