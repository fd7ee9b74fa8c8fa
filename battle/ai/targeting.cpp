// Line of fire, the hit tests of ranges and basic attacks, and the searches
// for a unit to hit.
#include "battle/ai/targeting.h"

#include <algorithm>

#include "battle/ai/range_area.h"
#include "battle/ai/range_cells.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_hold.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

// The rectangle is half-open: x1 and y1 lie just past the last column and row, so {2, 2, 3, 3}
// holds only the cell (2, 2) and a rectangle with x0 == x1 holds none.
bool inside(const rect_t& rect, point_t cell) {
    return cell.x >= rect.x0 && cell.x < rect.x1 && cell.y >= rect.y0 && cell.y < rect.y1;
}

// The strict comparisons follow from the half-open bounds: columns 0 to 2 and 2 to 4 only touch,
// since 2 < 2 fails, and share no cell.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A negative reach is raised to 0, as it would otherwise shrink the rectangle. The cell {4, 4, 5,
// 5} grown by 2 becomes {2, 2, 7, 7}, five cells each way.
rect_t grown(const rect_t& rect, std::int32_t reach) {
    const std::int32_t r = std::max(reach, 0);
    return {rect.x0 - r, rect.y0 - r, rect.x1 + r, rect.y1 + r};
}

rect_t to_rect(const unit::area_t& area) {
    return {area.x0, area.y0, area.x1, area.y1};
}

const stratum::implement_t* layout_of(const unit::unit_t& unit) {
    return unit.system() != nullptr ? unit.system()->floor_holder().layout() : nullptr;
}

// The outside cell stands in when there is no layout, so callers can read a field of the result
// without a null test.
const stratum::cell_t& cell_of(const stratum::implement_t* layout, point_t cell) {
    return layout != nullptr ? layout->cell_at(cell) : stratum::outside_cell();
}

// From a corridor at `from`: straight lines and touching areas are always
// clear; diagonals need every cell between the two passable; other lines
// are blocked.
bool clear_from_corridor(const stratum::implement_t* layout, const rect_t& from, const rect_t& to) {
    // A straight line needs the whole span of `from` on one axis to lie within that of `to`; a
    // partial overlap is not enough. Columns 4 to 5 against 3 to 6 pass, but the same two swapped
    // do not, so the order of the arguments matters.
    if ((to.x0 <= from.x0 && from.x1 <= to.x1) || (to.y0 <= from.y0 && from.y1 <= to.y1) ||
        rects_adjacent(from, to))
        return true;
    // The offsets run between the top-left cells and are widened to 64 bits before subtracting, so
    // far-apart coordinates cannot overflow. Equal offsets mean a diagonal: (2, 3) to (5, 6) gives
    // 3 and 3.
    const std::int64_t n = std::llabs(std::int64_t{to.x0} - from.x0);
    const std::int64_t m = std::llabs(std::int64_t{to.y0} - from.y0);
    if (n != m) return false;
    if (n <= 1) return true;
    const point_t d = stratum::dir_offset(
        dir_toward(stratum::grid_rect_center(from), stratum::grid_rect_center(to)));
    // Both ends are left out of the walk: from (2, 3) to (5, 6) with the step (1, 1) it tests (3,
    // 4) and (4, 5). One cell with floor 0 blocks the line.
    for (std::int64_t k = 1; k < n; ++k) {
        const point_t cell{static_cast<std::int32_t>(from.x0 + k * d.x),
                           static_cast<std::int32_t>(from.y0 + k * d.y)};
        if (cell_of(layout, cell).floor == 0) return false;
    }
    return true;
}

// Gives null for an object that is not a unit, so callers must test the result; otherwise it
// shares ownership with the pointer passed in.
std::shared_ptr<unit::unit_t> unit_of(const std::shared_ptr<unit::object_t>& object) {
    return std::dynamic_pointer_cast<unit::unit_t>(object);
}

}  // namespace

bool in_line_of_fire(const unit::unit_t& user, const rect_t& target, bool line,
                     const cell_list_t& cells) {
    // The list may come in any order (a spread range is nearest first).
    const bool met =
        std::any_of(cells.begin(), cells.end(), [&](point_t cell) { return inside(target, cell); });
    // One covered cell is enough, so a target larger than a cell is met at any part of it. An
    // empty list meets nothing, whatever `line` says.
    if (!met) return false;
    if (!line) return true;
    const stratum::implement_t* layout = layout_of(user);
    const rect_t from = area_rect(user);
    // Only the top-left cell of an area decides whether it stands in a corridor. When both do, the
    // user's corridor is the one that is judged.
    if (is_corridor_cell(layout, {from.x0, from.y0}))
        return clear_from_corridor(layout, from, target);
    // The areas are swapped so that the side in the corridor is again `from`, which the one-way
    // span test relies on.
    if (is_corridor_cell(layout, {target.x0, target.y0}))
        return clear_from_corridor(layout, target, from);
    return true;
}

bool can_hit_with_cells(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                        bool line, const cell_list_t& cells) {
    return can_target(user, target, type) && in_line_of_fire(user, area_rect(target), line, cells);
}

bool can_hit_with_range(const unit::unit_t& user, const unit::unit_t& target, std::int32_t type,
                        bool line, std::int32_t variant, const rangeinf_t* entry) {
    // The relation is tested first so that no range cells are built for a unit that cannot be
    // targeted anyway.
    if (!can_target(user, target, type)) return false;
    // The cells are built anew on each call, from the user's present direction, area and holding
    // flag, so a change to any of these shows at the next call.
    const cell_list_t cells =
        refine_area(range_cells_sorted(entry, variant, user.direction()), entry, user.system(),
                    &user, area_rect(user), holding_flag(user), true);
    return in_line_of_fire(user, area_rect(target), line, cells);
}

bool can_hit_with_basic_attack_towards(const unit::unit_t& user, const unit::unit_t& target,
                                       const info::skillinf_t& skill, std::int32_t direction) {
    // An empty skill reads as 0, which means relation type 0 and no line test.
    const std::uint8_t targeting = skill ? skill.flag_byte(8) : 0;  // byte 84
    // Two bits hold the type, so it is 0 to 3. A byte of 0x60 gives type 2 with the line test:
    // 0x60 >> 4 is 6, and 6 & 3 is 2.
    return can_target(user, target, (targeting >> 4) & 0x3) &&
           in_line_of_fire(user, area_rect(target), (targeting & 0x40) != 0,
                           basic_attack_area_towards(user, direction));
}

// Reads no skill byte: the relation type is fixed at 2 and the line test is always on.
bool can_hit_with_basic_attack(const unit::unit_t& user, const unit::unit_t& target) {
    return can_target(user, target, 2) &&
           in_line_of_fire(user, area_rect(target), true, basic_attack_area(user));
}

// The target comes first here, unlike in the other hit tests; `user` is still the one attacking.
// The byte is decoded as in the directed test, but the area is the one taken without a direction.
bool can_be_hit_with_basic_attack(const unit::unit_t& target, const unit::unit_t& user,
                                  const info::skillinf_t& skill) {
    const std::uint8_t targeting = skill ? skill.flag_byte(8) : 0;
    return can_target(user, target, (targeting >> 4) & 0x3) &&
           in_line_of_fire(user, area_rect(target), (targeting & 0x40) != 0,
                           basic_attack_area(user));
}

std::shared_ptr<unit::unit_t> first_target(const unit::unit_t& user, std::int32_t type, bool line,
                                           const cell_list_t& cells,
                                           const std::optional<reach_t>& reach, bool follow) {
    if (user.system() == nullptr) return nullptr;
    // The first match in map order wins, not the nearest one. The user is not skipped by the loop
    // itself, so only the tests below can rule it out.
    for (const auto& [id, object] : user.system()->units) {
        std::shared_ptr<unit::unit_t> unit = unit_of(object);
        if (!unit || !can_target(user, *unit, type) ||
            !in_line_of_fire(user, area_rect(*unit), line, cells))
            continue;
        // No reach, or one with `bounded` 0, lets the unit through without a distance test.
        if (reach && reach->bounded != 0 && !unit_in_reach(user, *unit, reach->reach, follow))
            continue;
        return unit;
    }
    return nullptr;
}

std::shared_ptr<unit::unit_t> first_basic_attack_enemy(const unit::unit_t& user) {
    return first_target(user, 5, true, basic_attack_area(user), std::nullopt, false);
}

// The user's holding flag is passed as `follow`, so while it is set a held unit is measured at its
// holder's area.
std::shared_ptr<unit::unit_t> first_basic_attack_target(const unit::unit_t& user,
                                                        const reach_t& reach) {
    return first_target(user, 8, true, basic_attack_area(user), reach, holding_flag(user));
}

std::shared_ptr<unit::unit_t> first_basic_attack_target_towards(const unit::unit_t& user,
                                                                std::int32_t type,
                                                                std::int32_t direction,
                                                                const reach_t& reach) {
    return first_target(user, type, true, basic_attack_area_towards(user, direction), reach,
                        holding_flag(user));
}

namespace {

// The unit's area for the cursor: with hold mode 1 a held unit is where its
// hold shows it.
rect_t picked_area(const unit::unit_t& unit, std::int32_t hold_mode) {
    // A unit that is not held has no hold to ask and falls through to its own area, as in the
    // other modes.
    if (hold_mode == 1) {
        if (const std::shared_ptr<unit::hug_t> hold = unit.holding_hug())
            return to_rect(unit::held_rect(*hold));
    }
    return area_rect(unit);
}

// Shared search of both cursor picks; `hits` is the caller's hit test. It runs only for units
// whose picked area holds the cell, which matters because it may build a whole range.
template <typename Hits>
std::shared_ptr<unit::unit_t> pick_at(const unit::unit_t& user, point_t cell,
                                      const std::optional<reach_t>& reach, std::int32_t hold_mode,
                                      Hits&& hits) {
    if (user.system() == nullptr) return nullptr;
    for (const auto& [id, object] : user.system()->units) {
        std::shared_ptr<unit::unit_t> unit = unit_of(object);
        if (!unit || !inside(picked_area(*unit, hold_mode), cell) || !hits(*unit)) continue;
        // Reach is measured to the unit's own area in every hold mode, while the cell was tested
        // against the picked area.
        if (reach && reach->bounded != 0 &&
            !overlaps(area_rect(*unit), grown(area_rect(user), reach->reach)))
            continue;
        return unit;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<unit::unit_t> pick_unit_at_cell(const unit::unit_t& user, point_t cell,
                                                const cell_list_t& cells,
                                                const std::optional<reach_t>& reach,
                                                std::int32_t hold_mode) {
    // Capturing by reference is sound because the search calls the test before it returns and does
    // not keep it.
    return pick_at(user, cell, reach, hold_mode, [&](const unit::unit_t& unit) {
        return can_hit_with_cells(user, unit, 2, true, cells);
    });
}

std::shared_ptr<unit::unit_t> pick_unit_at_cell_for_range(const unit::unit_t& user, point_t cell,
                                                          const rangeinf_t* entry, bool line,
                                                          const std::optional<reach_t>& reach,
                                                          std::int32_t hold_mode) {
    // Variant 0 is fixed, and the range is built again for each targetable unit under the cell.
    return pick_at(user, cell, reach, hold_mode, [&](const unit::unit_t& unit) {
        return can_hit_with_range(user, unit, 2, line, 0, entry);
    });
}

}  // namespace vessik::battle::logic
