/*
 * Turns the result of a visibility scan into sub-orders of one action, and separately appends a
 * log line and a marker refresh to an act list. The first path empties the scope as it goes,
 * moving its contents out in a fixed order: hides, discards, blind state, markers. What it
 * compares against from call to call is the blind mode and shown ids behind the scope's shared
 * pointer. The second path compares two sets of floor flags and appends the refresh even when no
 * line results.
 */
#include "battle/view/logic_scope.h"

#include <utility>

#include "battle/actions/floor_knowledge.h"
#include "battle/acts/act_orders.h"
#include "battle/logic/logic_log.h"
#include "battle/units/unit_object.h"
#include "data/records/dungeon_record.h"
#include "data/records/text_markup.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

namespace {

constexpr std::int32_t kNewEffectsText = 285;

// The id-mark flag of the expedition record forces the marker refresh: bit 8
// of its copy of the floor's attribute flags, as the view's own marker
// refresh reads it.
constexpr std::uint32_t kIdMarkFlag = 0x100;

bool id_mark_flag() {
    return (data::dungeon_instance().get().floor_value & kIdMarkFlag) != 0;
}

}  // namespace

void emit_scope_suborders(act::action_t& action, scoped_t& scoped, bool hide, std::int32_t blind,
                          bool force) {
    if (!scoped.leaving.empty()) {
        auto hides = std::make_unique<act::hides_so<5>>();
        hides->entries = std::move(scoped.leaving);
        hides->fade_opt_a = hide;
        hides->fade_opt_b = false;
        hides->fade_arg = -1;
        action.suborders.push_back(std::move(hides));
        // A moved-from vector is valid but its contents are unspecified, so the clear is what
        // guarantees an empty list.
        scoped.leaving.clear();
    }
    if (!scoped.discards.empty()) {
        action.suborders.push_back(
            std::make_unique<act::discard_objects_t<4>>(std::move(scoped.discards)));
        scoped.discards.clear();
    }
    if (scoped.shared != nullptr) {
        // State 0 is stored without a sub-order; the next call with 1 or 2 then sees a difference
        // and sends the blind state again.
        if (blind != scoped.shared->blind) {
            scoped.shared->blind = blind;
            if (blind != 0) {
                auto state = std::make_unique<act::marker_blind_so>();
                state->blind = blind == 1;
                action.suborders.push_back(std::move(state));
            }
        }
        if (scoped.markers.empty())
            scoped.shared->shown_ids.clear();
        else if (force || scoped.markers != scoped.shared->shown_ids)
            scoped.markers_dirty = true;
    }
    // The scan may have set this already, so an empty marker set can still be sent, which takes
    // old markers off.
    if (scoped.markers_dirty) {
        scoped.markers_dirty = false;
        auto markers = std::make_unique<act::marker_so>();
        markers->units = std::move(scoped.markers);
        markers->early = scoped.marker_flag != 0;
        action.suborders.push_back(std::move(markers));
    }
    scoped.markers.clear();
}

act::text_t report_new_floor_effects(const std::uint32_t* now, const std::uint32_t* before) {
    // Keeps bits that are set now and were not before: now 0110 with before 0011 leaves 0100, and
    // an effect that ended is not reported.
    const std::uint32_t started =
        (now != nullptr ? *now : 0u) & ~(before != nullptr ? *before : 0u);
    const act::text_t names = detector_t::flags_text(started);
    if (names.empty()) return {};
    return data::text_table().plain(kNewEffectsText).set_text(data::kSlotText, names).to_text();
}

void emit_marker_update(act::act_list_t& acts, const unit::unit_t& unit, const std::uint32_t* now,
                        const std::uint32_t* before, const std::int32_t* mode,
                        const unit::unit_t* source) {
    const act::text_t line = report_new_floor_effects(now, before);
    if (!line.empty()) acts.push_back(make_unit_log_act(unit, source, line));
    auto update = std::make_shared<act::upd_marker_t>();
    update->chain_by_unit = false;
    update->lane = 0;
    // With a source the act covers both units and does not wait for actors; alone it names one
    // unit and waits.
    if (source != nullptr) {
        update->units = {unit.id(), source->id()};
        update->wait_for_actors = false;
    } else {
        update->unit = unit.id();
        update->wait_for_actors = true;
    }
    update->set_mode = true;
    update->mode_value = mode != nullptr ? *mode : 0;
    update->force = id_mark_flag();
    acts.push_back(std::move(update));
}

}  // namespace vessik::battle::logic
