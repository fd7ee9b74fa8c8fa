// The move bookkeeping of the view update: the player's and computer
// units' trails, rooms and exits, the floor-under aura, overlap triggers,
// and the marker refresh outside turns.
#include <algorithm>
#include <deque>
#include <vector>

#include "battle/acts/act_builder.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/view/logic_view_entries.h"
#include "battle/view/target_scans.h"
#include "battle/view/visibility_emission.h"
#include "data/records/dungeon_record.h"
#include "data/save/data_store.h"

namespace vessik::battle::logic {

namespace {

constexpr std::size_t kTrailCap = 8;
constexpr std::size_t kVisitedExitsCap = 5;
constexpr info::passive kFloorAuraKind = 79;
// The floor object whose cell lights the floor-under aura.
constexpr std::int32_t kFloorAuraObject = 0x3F6;
constexpr std::uint32_t kEnemySideMask = 0xFF00;
// Byte 70 of the unit-table record, bit 1: moving drops the object cells.
constexpr std::uint8_t kObjectFlag = 0x02;
// Byte 74 bit 0 of a moving unit and byte 69 bit 6 of a unit it comes to
// overlap: the overlapped unit reacts.
constexpr std::uint8_t kOverlapsFlag = 0x01;
constexpr std::uint8_t kOverlappedFlag = 0x40;
// Bit 8 of the floor's attribute flags: the markers' display flag.
constexpr std::uint32_t kMarkerDisplayFlag = 0x100;

// A missing system gives a null layout, which room_at turns into -1 and is_exit into false, so
// callers can chain these without checks of their own.
const stratum::implement_t* layout_of(const system_t* system) {
    return system != nullptr ? system->floor_holder().layout() : nullptr;
}

std::int32_t room_at(const stratum::implement_t* layout, stratum::grid_no cell) {
    return layout != nullptr ? layout->room_of(cell) : -1;
}

// The binary search relies on room_cells being in ascending order; in an unsorted list an exit
// could be missed.
bool is_exit(const stratum::implement_t* layout, std::int32_t room, stratum::grid_no cell) {
    if (layout == nullptr || room == -1) return false;
    const std::vector<stratum::grid_no>& exits = layout->room_cells(room);
    return std::binary_search(exits.begin(), exits.end(), cell);
}

void push_trail(log_t& controller, stratum::grid_no cell) {
    // Only -1 means "no cell"; it leaves both the trail and the dirty flag untouched.
    if (cell == -1) return;
    log_t::push_trail(controller.trail, cell, kTrailCap);
    controller.dirty = true;
}

// The trail after a move: emptied once when its reset turn comes, else the
// old cell first; then the new cell.
void note_trail(log_t& controller, stratum::grid_no cell, stratum::grid_no old_cell,
                std::uint32_t turn) {
    // With the reset turn at 12, the first move on turn 12 clears the trail, notes 12 as the
    // restart turn and keeps only the new cell. Setting the reset turn to -1 makes this happen
    // once: a second move on turn 12 adds its old and new cells as usual.
    if (controller.trail_reset_turn == static_cast<std::int32_t>(turn)) {
        controller.trail_reset_turn = -1;
        controller.trail_restart_turn = static_cast<std::int32_t>(turn);
        controller.trail.clear();
    } else {
        push_trail(controller, old_cell);
    }
    push_trail(controller, cell);
}

// Every enemy still in the room left behind takes the room's other exits as
// visited, in exit order (the last exit ends newest).
void give_exits_to_enemies(system_t& system, const stratum::implement_t& layout, std::int32_t room,
                           stratum::grid_no taken) {
    const std::vector<stratum::grid_no>& exits = layout.room_cells(room);
    for (const auto& [id, object] : system.units) {
        auto* enemy = dynamic_cast<unit::enemy_unit_t*>(object.get());
        // Membership goes by the cell of the enemy's x0, y0 corner, so a larger enemy reaching
        // into the room from outside is passed over.
        if (enemy == nullptr || (enemy->flags() & kEnemySideMask) == 0 ||
            layout.room_of(cell_index(*enemy)) != room)
            continue;
        ai_t& controller = unit_ai_get(*enemy);
        // With exits 12, 40 and 77 and 40 taken, 12 is pushed and then 77. The exit taken is left
        // out, so this call does not mark it as visited for the enemies.
        for (const stratum::grid_no exit : exits)
            if (exit != taken) log_t::push_trail(controller.visited_exits, exit, kVisitedExitsCap);
    }
}

// The upper bounds are exclusive, so areas that only touch do not overlap: x 2 to 3 against x 3 to
// 4 fails because 3 < 3 is false.
bool overlaps(const stratum::rect_t& a, const stratum::rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The units with the overlapped flag whose area the moved unit now overlaps
// join the trigger queue.
void queue_overlapped(system_t& system, const unit::unit_t& moved) {
    // The unit's area must already be the one after the move, since only its current position is
    // compared.
    const stratum::rect_t area = area_rect(moved);
    for (const auto& [id, object] : system.units) {
        const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
        if (other == nullptr || other == &moved ||
            (other->current_record().flags69() & kOverlappedFlag) == 0 ||
            !overlaps(area, area_rect(*other)))
            continue;
        // The queue is created on first need, so readers must expect null. Ids are not checked for
        // duplicates: a unit overlapped by two moves is queued twice.
        if (!system.trigger_queue)
            system.trigger_queue = std::make_unique<std::deque<std::uint32_t>>();
        system.trigger_queue->push_back(other->id());
    }
}

// The appraisal of a moved unit without a view scope: recorded only when it
// crossed the border of the player's room (or did not move).
void appraise_in_room(unit::unit_t& unit, unit::player_unit_t& player,
                      const stratum::implement_t* layout, stratum::grid_no cell,
                      stratum::grid_no previous_cell, view_sink_i& sink) {
    const std::int32_t player_room = room_at(layout, cell_index(player));
    // While the player's cell belongs to no room there is no border to cross, and nothing is
    // recorded or sent.
    if (player_room == -1) return;
    const bool now_in = room_at(layout, cell) == player_room;
    const bool before_in = room_at(layout, previous_cell) == player_room;
    // With the player in room 3, a step from room 3 to room 3 or from room 5 to room 6 ends here,
    // while a step between room 3 and a cell outside it goes on. An unchanged cell goes on too, so
    // a unit can be appraised where it stands.
    if (cell != previous_cell && now_in == before_in) return;
    const bool marked = unit.is_present() &&
                        (now_in || object_in_reach(player, unit, player.sight_radius().radius) ||
                         revealed_by_floor(unit, kRevealByObject));
    scoped_t record;
    record.shared = &unit_pc_get(player).markers;
    // The unit is recorded visible even when it has just left the room, so this path never hides
    // it; leaving can only cost it the marker, unless reach or the floor rule keeps it. A unit
    // hidden earlier is shown again.
    record.record(unit, /*visible=*/true, marked);
    record.marker_flag = 1;
    sink.appraised(record, unit);
}

}  // namespace

stratum::grid_no cell_index(const unit::unit_t& unit) {
    // The x0, y0 corner stands for the whole unit, so rooms, trails and exits follow that one cell
    // even for units larger than a cell.
    return stratum::grid_index({unit.area().x0, unit.area().y0});
}

void note_player_move(unit::player_unit_t& player, stratum::grid_no new_cell,
                      stratum::grid_no old_cell, const unit::sight_t& sight, view_sink_i& sink) {
    system_t* system = player.system();
    stratum::implement_t* layout = system != nullptr ? system->floor_holder().layout() : nullptr;
    const std::int32_t new_room = room_at(layout, new_cell);
    const bool moved = new_cell != old_cell;
    pc_t& controller = unit_pc_get(player);

    check_floor_under(player, controller, sink);
    if (layout != nullptr) {
        // A blind player does not enter the room but still visits the cell, with 0 in place of 1.
        if (!sight.blind && new_room != -1) layout->enter_room(new_room);
        // The range check comes before the index is split into coordinates, which also keeps out
        // -1. At width 50, cell 123 becomes x 23, y 2.
        if (new_cell >= 0 && new_cell < layout->count())
            layout->visit_cell({new_cell % layout->width(), new_cell / layout->width()},
                               sight.blind ? 0 : 1);
    }
    // The player's trail is timed by first_counter, that of units in note_unit_move by
    // second_counter, so a reset turn must be set in the matching counter.
    note_trail(controller, new_cell, old_cell, system != nullptr ? system->turn.first_counter : 0);

    // An old cell of -1 means there is no earlier position; the room is then -1 as well, and both
    // exit steps below are skipped.
    const std::int32_t old_room = old_cell != -1 ? room_at(layout, old_cell) : -1;
    // Exit cells count only when they lie outside any room: stepping from room 4 onto a cell
    // listed among its exits, whose own room is -1, stores that cell.
    if (new_room == -1 && moved && is_exit(layout, old_room, new_cell))
        controller.exit_cell = new_cell;
    // An old room other than -1 proves that the layout exists, and with it the system, so both can
    // be dereferenced here.
    if (old_room != -1 && old_room != new_room)
        give_exits_to_enemies(*system, *layout, old_room, new_cell);
}

// Returns a value only when the state changed, and stores the new state before returning. The
// caller has to pass the result on, because the next call will no longer report it.
std::optional<bool> floor_under_state(const unit::unit_t& unit, log_t& controller) {
    const bool has = unit.has_passive(kFloorAuraKind);
    // Without the passive there is only something to do if the aura is lit; the state then falls
    // to -1 and false is returned once.
    if (!has && controller.floor_under <= 0) return std::nullopt;
    std::int32_t state = -1;
    if (has) {
        system_t* system = unit.system();
        // A floor that reveals enemies lights the aura everywhere, and the search for the object
        // is skipped. Otherwise one such object under any cell of the unit's area is enough.
        const bool on_object =
            floor_reveals_enemies() ||
            (system != nullptr &&
             system->lowers.any_in_rect_if(area_rect(unit), [](const unit::lower_t& object) {
                 return object.current_record().id() == kFloorAuraObject;
             }));
        state = on_object ? 1 : -1;
    }
    // A stored 0 differs from both 1 and -1, so a holder of the passive starting from 0 gets a
    // first report even when unlit. After that, only a switch between 1 and -1 passes.
    if (state == controller.floor_under) return std::nullopt;
    controller.floor_under = state;
    return state > 0;
}

bool check_floor_under(const unit::unit_t& unit, log_t& controller, view_sink_i& sink) {
    const std::optional<bool> state = floor_under_state(unit, controller);
    if (!state) return false;
    sink.floor_under(unit, *state);
    return true;
}

void update_unit_view(act::act_list_t& acts, unit::unit_t& unit, stratum::grid_no previous_cell,
                      bool appraise) {
    // The unit must already stand on its new cell, as the current cell is read from its area;
    // previous_cell is the only trace of where it came from.
    view_order_sink_t sink(acts, /*instant=*/false);
    note_unit_move(unit, cell_index(unit), previous_cell, appraise, sink);
}

// The companion link a valet follows is not kept by the units yet, so a
// valet's anchor cell is left as the valet turn set it.
void note_unit_move(unit::unit_t& unit, stratum::grid_no cell, stratum::grid_no previous_cell,
                    bool appraise, view_sink_i& sink) {
    system_t* system = unit.system();
    const stratum::implement_t* layout = layout_of(system);
    // The cached object cells would still describe the position before the move, so they are
    // dropped. This is the same record bit that keeps a unit out of the encounter count in the
    // view scans.
    if (system != nullptr && (unit.current_record().flags70() & kObjectFlag) != 0)
        system->object_cells_cache.reset();
    const std::int32_t room_now = room_at(layout, cell);
    const std::int32_t room_before = previous_cell != -1 ? room_at(layout, previous_cell) : -1;
    ai_t& controller = unit_ai_get(unit);

    if (appraise && system != nullptr) {
        if (const auto player = active_player(*system)) {
            pc_t& view = unit_pc_get(*player);
            // A set view scope is the radius to judge by, and consider_target may then hide the
            // unit as well as show it. Without a scope the player's room decides, and the unit is
            // never hidden.
            if (view.view_scope) {
                scoped_t record;
                record.shared = &view.markers;
                consider_target(record, *player, static_cast<std::int32_t>(*view.view_scope), unit,
                                kRevealByObject);
                sink.appraised(record, unit);
            } else {
                appraise_in_room(unit, *player, layout, cell, previous_cell, sink);
            }
        }
    }
    check_floor_under(unit, controller, sink);
    if (system != nullptr && (unit.current_record().flags74() & kOverlapsFlag) != 0)
        queue_overlapped(*system, unit);
    note_trail(controller, cell, previous_cell,
               system != nullptr ? system->turn.second_counter : 0);
    // The mirror of the player's exit rule: a unit that enters room 4 from a cell listed among
    // that room's exits notes the cell it came through as visited. The first placement, with
    // previous_cell -1, notes nothing.
    if (previous_cell != -1 && room_now != -1 && room_now != room_before &&
        is_exit(layout, room_now, previous_cell))
        log_t::push_trail(controller.visited_exits, previous_cell, kVisitedExitsCap);
}

act::act_list_t marker_refresh_acts(system_t& system, unit::player_unit_t& player) {
    act::act_list_t acts;
    view_order_sink_t at_once(acts, /*instant=*/true);
    check_floor_under(player, unit_pc_get(player), at_once);
    const stratum::grid_no cell = cell_index(player);
    // The same cell is passed as old and new, so the update runs as a refresh in place and not as
    // a move. Its orders follow the floor-under order already in the list.
    update_view(acts, player, cell, cell, /*instant=*/false, /*refresh=*/true);

    const auto flags = static_cast<std::uint32_t>(player.marker_bits());
    floor_state_t& floor = system.floor_state;
    // Two filters keep needless orders out: the flags are recomputed only if the player's bits
    // changed, and an order is made only if that changes words[0]. The old words[0] must be read
    // before refresh_flags for the comparison to mean anything.
    if (floor.words[3] != flags) {
        floor.words[3] = flags;
        const std::uint32_t before = floor.words[0];
        floor.refresh_flags();
        if (floor.words[0] != before) {
            auto update = std::make_shared<act::upd_marker_t>();
            update->unit = player.id();
            set_order_flags(*update, false, true);
            update->set_mode = true;
            update->mode_value = static_cast<std::int32_t>(floor.words[0]);
            update->force = (data::dungeon_instance().get().floor_value & kMarkerDisplayFlag) != 0;
            acts.push_back(std::move(update));
        }
    }
    return acts;
}

void update_markers(system_t& system, unit::player_unit_t& player) {
    act::act_list_t acts = marker_refresh_acts(system, player);
    // With nothing changed the list is empty and the player is not started at all.
    if (!acts.empty()) play_at_once(system, std::move(acts));
}

void play_at_once(system_t& system, act::act_list_t acts) {
    act::play_orders(system.ui(), acts);
}

}  // namespace vessik::battle::logic
