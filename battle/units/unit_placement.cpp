// Taking units off the floor and putting them back (see the header).
#include "battle/units/unit_placement.h"

#include <algorithm>
#include <iterator>

#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_hug.h"
#include "battle/resolver/action_services.h"
#include "battle/system/system.h"
#include "battle/units/cell_search.h"

namespace vessik::battle::logic {
namespace {

// Sets units aside outside the grid and brings them back. A unit set aside has a negative corner,
// and place_unit_near reads that sign to decide whether it needs a new cell. Returning units go
// through find_and_place_unit with the cell kept in their reserve record; the result is then
// written into an act order or appended as an immediate move. Apart from that, units made of one
// record can be dropped from the listener registry, with a figure removal queued for each.
constexpr std::int32_t kOffGrid = -100;
constexpr std::int32_t kSpiralCells = 99;
constexpr std::int32_t kUnitObject = 1;  // the placement test's kind of a unit

// A size of 0 or less counts as 1, so the areas made from it hold at least one cell.
std::int32_t unit_size(const unit::unit_t& unit) {
    return std::max(unit.size(), 1);
}

// The far edges are exclusive: cell (3, 4) with size 2 gives (3, 4, 5, 6), which holds columns 3
// and 4.
unit::area_t area_at(stratum::point_t cell, std::int32_t size) {
    return {cell.x, cell.y, cell.x + size, cell.y + size};
}

// Whether some unit of the map has an area that holds the cell.
bool covered(const system_t& system, stratum::point_t cell) {
    // Map objects that are not units are passed over. The unit being placed is not left out, so
    // one already standing on the cell counts as covering it.
    return std::any_of(system.units.begin(), system.units.end(), [&](const auto& entry) {
        const auto* unit = dynamic_cast<const unit::unit_t*>(entry.second.get());
        if (unit == nullptr) return false;
        const unit::area_t& area = unit->area();
        return cell.x >= area.x0 && cell.x < area.x1 && cell.y >= area.y0 && cell.y < area.y1;
    });
}

// The direction of a cell vector, as the angle plus a quarter turn
// rounded to the eight directions; -1 for a zero vector.
std::int32_t vector_direction(stratum::point_t v) {
    if (v.x == 0 && v.y == 0) return stratum::kNoDir;
    return stratum::dir_from_angle(stratum::offset_to_angle(v));
}

// The halves are rounded down: (3, 4, 4, 5) gives (3, 4), and (3, 4, 6, 7) gives (4, 5).
stratum::point_t area_centre_cell(const unit::area_t& rect) {
    return {rect.x0 + (rect.x1 - rect.x0) / 2, rect.y0 + (rect.y1 - rect.y0) / 2};
}

stratum::float_point_t area_centre(const unit::area_t& rect) {
    return stratum::grid_rect_center({rect.x0, rect.y0, rect.x1, rect.y1});
}

act::rect_t view_rect(const unit::area_t& area) {
    return {area.x0, area.y0, area.x1, area.y1};
}

void set_subject(act::toppable_t& order, const unit::unit_t* subject) {
    if (subject != nullptr) order.unit = subject->id();
}

// The cell a hold keeps: its unit's first cell when it was made.
stratum::point_t held_cell(const data::reserve_t<3>& record) {
    return {record.fourth, record.fifth};
}

}  // namespace

std::int32_t& registry_serial() {
    static std::int32_t serial = 1;
    return serial;
}

std::vector<gameid::UNIT_ID> take_registered_units(system_t& system, std::int32_t record_id) {
    std::vector<gameid::UNIT_ID> taken;
    auto& entries = system.listeners.entries;
    for (auto at = entries.begin(); at != entries.end();) {
        const std::shared_ptr<unit::object_t> object = at->second.lock();
        if (!object) {
            // The iterator must come from erase, since the erased one can no longer be advanced.
            // Expired entries add no id, so a pass that finds nothing else leaves the serial
            // alone.
            at = entries.erase(at);
            continue;
        }
        // The base record is compared, so a unit that has changed form is still found under the
        // record it was made of.
        if (object->base_record().id() != record_id) {
            ++at;
            continue;
        }
        taken.push_back(object->id());
        at = entries.erase(at);
    }
    if (!taken.empty()) {
        std::int32_t& serial = registry_serial();
        // The serial moves once per call, however many units were taken.
        serial = serial == -1 ? 1 : serial + 1;
    }
    return taken;
}

// The registry entries are gone when this returns, while the figure removals are only queued in
// acts.
void remove_units_by_kind(std::int32_t record_id, act::act_list_t& acts, system_t& system,
                          const unit::unit_t* subject) {
    for (const gameid::UNIT_ID id : take_registered_units(system, record_id)) {
        auto order = make_del_unit_actor(id);
        set_subject(*order, subject);
        acts.push_back(std::move(order));
    }
}

void release_hug(unit::unit_t& unit) {
    if (!unit.in_hug()) return;
    // The ends are settled as in a turn; nobody plays their orders.
    act::act_list_t unplayed;
    // This is the overload with three arguments, not a recursion. The orders it writes are dropped
    // with the local list.
    logic::release_hug(unplayed, unit, nullptr);
}

void release_hug_in_turn(act::act_list_t& acts, unit::unit_t& unit) {
    if (!unit.in_hug()) return;
    logic::release_hug(acts, unit, nullptr);
}

void take_unit_off_floor(act::action_t* act, unit::unit_t& unit) {
    if (unit.system() == nullptr || unit.system()->units.count(unit.id()) == 0) return;
    // Hugs end before the move, so whatever settling them does to the unit, the area set below is
    // the one that stays.
    release_hug(unit);
    const std::int32_t size = unit_size(unit);
    // A unit of size 2 goes to (-100, -100, -98, -98). Its direction is kept.
    unit.place({kOffGrid, kOffGrid, size + kOffGrid, size + kOffGrid}, unit.direction());
    if (act == nullptr) return;
    act->user.home = view_rect(unit.area());
    act->user.user_dir = unit.direction();
}

// The unit's size counts only in can_place; the second test asks about the top-left cell alone.
bool cell_is_free_for(const system_t& system, const unit::unit_t& unit, stratum::point_t cell) {
    return can_place(system, cell, unit.current_record().id(), unit_size(unit), kUnitObject,
                     /*keep_exits=*/false, /*ignore_id=*/0) &&
           !covered(system, cell);
}

placed_t place_unit_near(system_t& system, unit::unit_t& unit, const unit::area_t* rect,
                         stratum::point_t default_cell) {
    placed_t placed;
    // Serves twice: as the direction in which the spiral is turned and as the fallback facing
    // further down.
    std::int32_t search = unit.direction();
    if (unit.area().x0 < 0 || unit.area().y0 < 0) {
        const stratum::point_t centre = rect != nullptr ? area_centre_cell(*rect) : default_cell;
        // Without a rect the centre is the default cell itself, the vector is zero and the unit's
        // own direction stays in use.
        const std::int32_t toward =
            vector_direction({centre.x - default_cell.x, centre.y - default_cell.y});
        if (toward != stratum::kNoDir) search = toward;
        stratum::point_t cell = centre;
        if (!cell_is_free_for(system, unit, centre)) {
            // Starts at 1 because the centre has just been tested. If all 99 cells are taken, cell
            // still holds the centre.
            for (std::int32_t n = 1; n <= kSpiralCells; ++n) {
                const stratum::point_t next = spiral_cell(n, centre, search);
                if (cell_is_free_for(system, unit, next)) {
                    cell = next;
                    break;
                }
            }
        }
        unit.place(area_at(cell, unit_size(unit)), unit.direction());
        placed.moved = true;
    }
    // This also runs for a unit that was on the grid and did not move. The area is compared after
    // placement, so a unit put exactly on the rect does not turn.
    if (rect != nullptr && !(*rect == unit.area())) {
        const stratum::float_point_t from = area_centre(unit.area());
        const stratum::float_point_t to = area_centre(*rect);
        // The facing is computed only when the centres differ on both axes. From (5, 5, 6, 6), a
        // rect at (7, 8, 8, 9) uses dir_toward, while (5, 8, 6, 9) shares the column and takes the
        // search direction.
        const bool both = to.x != from.x && to.y != from.y;
        const std::int32_t facing = both ? dir_toward(from, to) : search;
        if (facing != unit.direction()) {
            unit.place(unit.area(), facing);
            placed.turned = true;
        }
    }
    return placed;
}

// placed is written only when a unit is found; on null it keeps the caller's value.
std::shared_ptr<unit::unit_t> find_and_place_unit(system_t& system, std::uint32_t unit_id,
                                                  const unit::area_t* rect,
                                                  stratum::point_t default_cell, placed_t& placed) {
    const auto found = system.units.find(unit_id);
    if (found == system.units.end()) return nullptr;
    auto unit = std::dynamic_pointer_cast<unit::unit_t>(found->second);
    if (!unit) return nullptr;
    placed = place_unit_near(system, *unit, rect, default_cell);
    return unit;
}

void restore_reserved_unit(system_t& system, const data::reserve_t<3>& record, act::action_t* act) {
    const auto id = static_cast<std::uint32_t>(record.first);
    const auto found = system.units.find(id);
    if (found == system.units.end()) return;
    const auto* held = dynamic_cast<const unit::unit_t*>(found->second.get());
    if (held == nullptr) return;
    unit::area_t rect = area_at(held_cell(record), unit_size(*held));
    // The order's area counts only when it lies at 0 or above and is not empty: (4, 4, 4, 6) has
    // no width, so the held cell is used.
    if (act != nullptr && act->area_rect.x0 >= 0 && act->area_rect.y0 >= 0 &&
        act->area_rect.x1 > act->area_rect.x0 && act->area_rect.y1 > act->area_rect.y0)
        rect = {act->area_rect.x0, act->area_rect.y0, act->area_rect.x1, act->area_rect.y1};
    placed_t placed;
    const auto unit = find_and_place_unit(system, id, &rect, held_cell(record), placed);
    if (!unit) return;
    release_hug(*unit);
    if (act == nullptr) return;
    if (placed.moved) act->user.home = view_rect(unit->area());
    if (placed.turned) {
        act->user.user_dir = unit->direction();
        act->user.settle_after_face = true;
    }
}

// If the record's unit is no longer in the map, nothing is done for it, but other is still
// handled.
void return_unit_to_floor(act::act_list_t& acts, system_t& system, const data::reserve_t<3>& record,
                          unit::unit_t* other, const unit::unit_t* subject) {
    const auto found = system.units.find(static_cast<std::uint32_t>(record.first));
    std::int32_t size = 1;
    if (found != system.units.end())
        if (const auto* held = dynamic_cast<const unit::unit_t*>(found->second.get()))
            size = unit_size(*held);
    const unit::area_t rect = area_at(held_cell(record), size);
    placed_t placed;
    const auto unit = find_and_place_unit(system, static_cast<std::uint32_t>(record.first), &rect,
                                          held_cell(record), placed);
    if (unit) {
        // The hug is released even if the unit neither moved nor turned, and its orders come
        // before the move in the list.
        release_hug_in_turn(acts, *unit);
        // When the returning unit is other, the block below appends its move, and a second one
        // here would repeat it.
        if ((placed.moved || placed.turned) && unit.get() != other)
            push_imm_move(acts, *unit, subject);
    }
    if (other != nullptr) {
        // Comes after the returning unit is down, so that its cell already counts as covered and
        // other is sent along the spiral. With no rect, other does not turn. Its move is appended
        // even when it stayed in place.
        place_unit_near(system, *other, nullptr, held_cell(record));
        push_imm_move(acts, *other, subject);
    }
}

// The target is read from the unit's present area and direction, so the unit must be placed before
// this is called.
void push_imm_move(act::act_list_t& acts, const unit::unit_t& unit, const unit::unit_t* subject) {
    auto order = std::make_shared<act::imm_move_t>();
    order->unit = unit.id();
    order->to_x = unit.area().x0;
    order->to_y = unit.area().y0;
    order->facing = unit.direction();
    set_subject(static_cast<act::toppable_t&>(*order), subject);
    acts.push_back(std::move(order));
}

}  // namespace vessik::battle::logic
