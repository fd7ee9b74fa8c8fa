// The after-move phases.
#include "battle/driver/after_move.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/driver/battle_main.h"
#include "battle/driver/end_of_move.h"
#include "battle/driver/floor_interaction.h"
#include "battle/driver/item_pick_up.h"
#include "battle/driver/trap_springing.h"
#include "battle/system/auto_save.h"
#include "battle/system/driver_requests.h"
#include "battle/system/floor_attributes.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_object.h"
#include "core/skip_input.h"
#include "data/save/data_store.h"
#include "interface/commands/implement.h"

namespace vessik::battle {
namespace {

// Flag byte 71 of a floor object record: walkers ignore the object.
constexpr std::uint8_t kIgnoredByWalkers = 0x08;
// Object kinds: 3 springs during a suspension; passed-over traps of kinds
// 4 and 5 spring too.
constexpr std::int32_t kUnstoppableKind = 3;
// A passed-over trap of this kind goes to spring_trap with the last argument true, as does a zone;
// a trap the player stopped on gets false.
constexpr std::int32_t kAvoidableKind = 4;
constexpr std::int32_t kZoneKind = 5;

// Measures from the object's grid cell, converted to floor coordinates, so the reference must be
// in those coordinates too.
float distance_to(const unit::lower_t& object, stratum::float_point_t reference) {
    const stratum::float_point_t at = stratum::grid_to_float({object.cell().x, object.cell().y});
    return std::hypot(at.x - reference.x, at.y - reference.y);
}

stratum::rect_t rect_of(const unit::area_t& area) {
    return {area.x0, area.y0, area.x1, area.y1};
}

// Every actor's marker follows what the move changed; the floor map shows
// while the dungeon record's reveal bit is set.
void refresh_actors(Interface::interface_t& ui) {
    bool reveal = (data::dungeon_instance().get().floor_value & kRevealsMap) != 0;
    ui.implement().refresh_markers(reveal);
}

}  // namespace

// Drops empty entries and puts the higher kinds first. The stable sort keeps the incoming order
// within a kind, so after order_collected the farther objects still lead there.
lowers_t::lowers_t(const std::vector<lower_entry_t>& collected) {
    std::vector<lower_entry_t> live;
    live.reserve(collected.size());
    for (const lower_entry_t& entry : collected)
        if (entry.object) live.push_back(entry);
    std::stable_sort(live.begin(), live.end(), lower_kind_greater);
    for (const lower_entry_t& entry : live) entries.push_back({entry.object, entry.stopped});
}

// Orders the farther object first. A distance that is not a number sorts behind the real ones, and
// two such distances count as equal; a plain comparison would not give the sort a consistent
// order.
bool lower_farther(const lower_entry_t& a, const lower_entry_t& b,
                   stratum::float_point_t reference) {
    const float da = distance_to(*a.object, reference);
    const float db = distance_to(*b.object, reference);
    if (std::isnan(da) || std::isnan(db)) return !std::isnan(da) && std::isnan(db);
    return da > db;
}

// Reads both objects, so empty entries must be removed before sorting with this.
bool lower_kind_greater(const lower_entry_t& a, const lower_entry_t& b) {
    return a.object->current_record().kind() > b.object->current_record().kind();
}

std::vector<lower_entry_t> order_collected(std::vector<lower_entry_t> collected,
                                           stratum::float_point_t reference) {
    std::stable_sort(collected.begin(), collected.end(),
                     [reference](const lower_entry_t& a, const lower_entry_t& b) {
                         return lower_farther(a, b, reference);
                     });
    // Removes a repeat only when it stands next to its twin, which is why the sort comes first. An
    // object met both in passing and at the stop differs in `stopped` and keeps both entries.
    const auto repeats = std::unique(collected.begin(), collected.end(),
                                     [](const lower_entry_t& a, const lower_entry_t& b) {
                                         return a.object == b.object && a.stopped == b.stopped;
                                     });
    collected.erase(repeats, collected.end());
    return collected;
}

void main_t::add_scan_rect(const stratum::rect_t& rect, bool stopped) {
    scan_list.push_back({rect, stopped});
}

// Turns the rectangles queued during the move into the list `lowers`, which the next phase works
// through. The queue is emptied on every path, so no rectangle carries over to a later move.
void main_t::collect_floor_objects() {
    refresh_actors(system_.ui());
    const auto player = active_player(system_);
    if (!player) {
        scan_list.clear();
        return;
    }
    const stratum::rect_t rect = rect_of(player->area());
    const stratum::grid_no cell = stratum::grid_index({rect.x0, rect.y0});
    // A reference, so the assignment below is remembered for the next call.
    std::int32_t& last = driver_requests(system_).last_handled_cell;
    // The player's own area counts as a stop only when the cell has changed, so staying in place
    // does not set off the same objects again. Any queued entry for that area is removed first, or
    // its objects would be collected twice, once as passed over.
    if (cell != last) {
        last = cell;
        std::erase_if(scan_list, [&rect](const scan_entry_t& entry) { return entry.rect == rect; });
        add_scan_rect(rect, true);
    }
    std::vector<lower_entry_t> collected;
    for (const scan_entry_t& entry : scan_list)
        for (auto& object : system_.lowers.objects_in_rect(entry.rect))
            collected.push_back({std::move(object), entry.stopped});
    scan_list.clear();
    if (collected.empty()) return;
    collected = order_collected(std::move(collected), stratum::grid_rect_center(rect));
    lowers = std::make_shared<lowers_t>(collected);
    // A null list is how after_move sees that there is nothing to handle.
    if (lowers->entries.empty()) lowers.reset();
}

// Handles at most one object per call and returns true if it did, so the caller can come back for
// the next one. Entries that do not apply are dropped on the way without ending the call.
bool main_t::handle_next_floor_object() {
    // This copy keeps the list alive while the handlers run, even if one of them clears or
    // replaces `lowers`.
    const std::shared_ptr<lowers_t> list = lowers;
    const auto player = active_player(system_);
    if (!player) list->entries.clear();
    bool handled = false;
    while (!list->entries.empty() && !handled) {
        const lowers_t::entry_t entry = list->entries.front();
        // Taken off before it is handled, so an object is not met again on the next call.
        list->entries.pop_front();
        const std::shared_ptr<unit::lower_t> object = entry.object.lock();
        // The list does not own its objects; one that an earlier effect removed is simply passed
        // over.
        if (!object) continue;
        const info::unitinf_t& record = object->current_record();
        auto* const trap = dynamic_cast<unit::ltrap_t*>(object.get());
        if ((record.flags71() & kIgnoredByWalkers) != 0) continue;
        // During a suspension only traps of kind 3 go on. The others are dropped from the list and
        // not kept for later.
        if (trap != nullptr && system_.floor_state.stw && record.kind() != kUnstoppableKind)
            continue;
        handled = true;
        step_context_t context(system_);
        context.set_object(*object);
        floor_interaction_t result;
        if (auto* const item = dynamic_cast<unit::litem_t*>(object.get())) {
            // Items are picked up only where the player stopped, and not while skip is held. The
            // entry counts as handled either way.
            if (entry.stopped && !core::is_skip_held())
                result = pick_up_item(*this, *item, *player, context);
        } else if (trap != nullptr) {
            const std::int32_t kind = record.kind();
            if (entry.stopped)
                result = spring_trap(*this, *trap, *player, context, false);
            else if (kind == kAvoidableKind || kind == kZoneKind)
                result = spring_trap(*this, *trap, *player, context, true);
        }
        context.finish(result);
        // A restart throws away the rest of the list and goes back to collecting. Returning true
        // matters here: it stops after_move from advancing past the phase just set.
        if (result.restart) {
            lowers.reset();
            after_move_phase = kAfterMoveCollect;
            return true;
        }
    }
    // Clears `lowers` only if it is still the list worked on here, so that a new list set by a
    // handler survives.
    if (lowers == list && list->entries.empty()) lowers.reset();
    return handled;
}

// Runs one phase per call and then moves on by one, so it has to be called again until the phase
// reaches kAfterMoveDone. From there on it changes nothing.
void main_t::after_move() {
    bool advance = after_move_phase < kAfterMoveDone;
    switch (after_move_phase) {
        case kAfterMoveCollect:
            collect_floor_objects();
            break;
        case kAfterMoveHandle:
            // Stays in this phase as long as an object was handled, and moves on in the call that
            // finds none left.
            if (lowers && handle_next_floor_object()) advance = false;
            break;
        case kAfterMoveUpkeep: {
            end_of_move(*this);
            // With a list present after the upkeep, saving is left to the next phase.
            if (lowers) break;
            const turn_record_t& turn = system_.turn;
            // Settled means that both driver counters still equal the values recorded for the
            // turn.
            const bool settled = turn.driver_counters[0] == turn.first_counter &&
                                 turn.driver_counters[1] == turn.second_counter;
            if (settled || is_busy()) {
                // Together with the step at the end this moves the phase on by two. The save and
                // the marker refresh are done here, so the phase after this one is not needed.
                ++after_move_phase;
                auto_save(false);
                refresh_actors(system_.ui());
            }
            break;
        }
        case kAfterMoveSave:
            auto_save(false);
            refresh_actors(system_.ui());
            break;
        default:
            break;
    }
    if (advance) ++after_move_phase;
}

}  // namespace vessik::battle
