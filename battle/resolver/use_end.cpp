// What a use leaves behind once its targets are done.
#include "battle/resolver/use_end.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "battle/actions/item_identify.h"
#include "battle/actions/warping.h"
#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/resolver/action_services.h"
#include "battle/resolver/identify_sweep.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "battle/units/unit_controllers.h"
#include "battle/units/unit_object.h"
#include "data/save/data_store.h"
#include "data/save/save_record.h"

namespace vessik::battle::logic {
namespace {

// Identifies the floor items whose ids the use collected.
class identified_set_rule_t final : public identify_rule_i {
public:
    explicit identified_set_rule_t(const identified_items_t& ids) : ids_(ids) {}
    bool identifies(std::int32_t item_id) const override { return ids_.contains(item_id); }

private:
    // Held by reference, so the set must outlive the rule. The rule is built as a temporary inside
    // the sweep's call, where the caller's set is still alive.
    const identified_items_t& ids_;
};

// Gives the sign of the remaining distance, so an axis that has arrived gets 0 and stays put.
int step_toward(int from, int to) {
    return from < to ? 1 : (from > to ? -1 : 0);
}

}  // namespace

// From (2,3) to (5,4) the walk gives (3,4), (4,4), (5,4). Equal points give an empty list.
std::vector<stratum::point_t> line_cells(stratum::point_t from, stratum::point_t to) {
    std::vector<stratum::point_t> cells;
    // The longer axis sets the number of steps, 3 for distances of 3 and 1, so this reserves the
    // exact size.
    cells.reserve(
        static_cast<std::size_t>(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y))));
    stratum::point_t at = from;
    // Each pass brings every unfinished axis one cell closer and cannot overshoot, so the loop
    // ends exactly on the target.
    while (!(at == to)) {
        at.x += step_toward(at.x, to.x);
        at.y += step_toward(at.y, to.y);
        cells.push_back(at);
    }
    return cells;
}

void touch_line_of_fire(act::action_t& act, const unit::unit_t& user, const info::skillinf_t& skill,
                        bool is_active_player, bool acted) {
    if (!is_active_player || !acted || !skill_bit(skill, 86, 4)) return;
    const unit::area_t& area = user.area();
    std::vector<stratum::grid_no> cells;
    // The line runs between top-left corners, whatever the size of the user or the area. The
    // user's own corner cell is not on it.
    for (const stratum::point_t cell :
         line_cells({area.x0, area.y0}, {act.area_rect.x0, act.area_rect.y0}))
        cells.push_back(stratum::grid_index(cell));
    // The list is empty when both corners are the same cell, and then no touch sub-order is added.
    if (!cells.empty()) push_touch_ladar_so(act, std::move(cells));
}

void identify_used_items(system_t& system, act::action_t& act, const use_context_t& use,
                         const info::skillinf_t& skill, identified_items_t& identified,
                         bool is_active_player, bool area_use) {
    const bool reached = (area_use && skill.effect_kind() != 1) || !act.subjects.empty();
    // The identifying call stands last because it changes what the party knows. Placed earlier in
    // the chain, it would also run for uses that reached nothing or belong to another user.
    if (is_active_player && use.item_id != 0 && reached && identify_item_id(use.item_id))
        identified.insert(use.item_id);
    // The set can already hold ids from earlier in the use, so the floor sweep below also runs for
    // users other than the active player.
    if (identified.empty()) return;
    identify_matching_items_so(system, act, identified_set_rule_t(identified));
}

void note_use_end(act::action_t& act, const unit::unit_t& user, const info::skillinf_t& skill,
                  bool is_active_player) {
    if (skill_bit(skill, 84, 5) && skill_bit(skill, 81, 3)) {
        data::dung2_value_t& floor = data::dung2_instance();
        const stratum::grid_no cell = stratum::grid_index({user.area().x0, user.area().y0});
        // The party has a single slot, so a new warp overwrites the last one. The raised counter
        // is what lets an observer tell a second warp from the first, even to the same cell.
        if (is_active_player) {
            floor.field2 = cell;
            floor.field3 = user.direction();
            floor.flag = true;
            ++floor.change_counter1;
        } else if (is_companion(user)) {
            // Keyed as the warp's observers look it up: by the unit's record.
            floor.states[user.current_record().id()] = {cell, user.direction()};
        }
    }
    // This step does not depend on the warp bits above. It leaves the hit result itself unchanged
    // and sets only the mark on records whose result is 0 or 1.
    if (skill_bit(skill, 76, 1))
        for (act::subject_t& subject : act.subjects)
            if (subject.hit_result < 2) subject.screened = true;
}

void end_use_warp(warping_t& warp, unit::unit_t& user) {
    // The warp is finished before its target and the counters are read, so the marks below reflect
    // the state it leaves.
    warp.finish();
    const auto& ai = user.controllers().ai;
    const std::shared_ptr<unit::unit_t> warped = warp.target().lock();
    // The marks belong to the user's controller, not the warped unit's. A user without one, a
    // target that no longer exists or one below 1 HP leaves them as they were.
    if (!ai || !warped || warped->hp() < 1.0) return;
    const data::dung2_value_t& floor = data::dung2_instance();
    if (is_player_unit(*warped))
        ai->first_floor_mark = floor.change_counter1;
    else if (is_companion(*warped))
        ai->second_floor_mark = floor.change_counter2;
}

}  // namespace vessik::battle::logic
