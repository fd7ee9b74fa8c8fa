// Rectangle distances, floor and blocking tests, steps and slides.
#include "battle/logic/logic_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/system/system.h"
#include "battle/units/companion_line.h"
#include "battle/units/unit_object.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;
// More than this between the asked angle and a direction slides the step.
constexpr float kOneDegree = 0.017453292f;

constexpr std::uint32_t kPartyFlag = 0x01;
constexpr std::uint32_t kCompanionFlag = 0x02;
constexpr std::uint8_t kObjectFlag = 0x02;         // byte 70 of the unit record
constexpr std::uint8_t kPassesObjectsFlag = 0x80;  // byte 73 of the unit record

// The far edges are exclusive, so rectangles that merely touch, such as x 0 to 1 and x 1 to 2, do
// not overlap.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool single_cell(const rect_t& r) {
    // Widened to 64 bits so that adding 1 to the largest coordinate cannot overflow.
    return std::int64_t{r.x1} == std::int64_t{r.x0} + 1 &&
           std::int64_t{r.y1} == std::int64_t{r.y0} + 1;
}

// Chebyshev distance, kept in range for none coordinates.
std::int32_t chebyshev(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t d = std::max(std::abs(ax - bx), std::abs(ay - by));
    return static_cast<std::int32_t>(std::min<std::int64_t>(d, INT32_MAX));
}

bool is_object_unit(const unit::unit_t& unit) {
    return (unit.current_record().flags70() & kObjectFlag) != 0;
}

bool passes_objects(const unit::unit_t& unit) {
    return (unit.current_record().flags73() & kPassesObjectsFlag) != 0;
}

// The round marks of the unit's AI controller: moved, or used a skill.
bool acted_this_round(const unit::unit_t& unit) {
    const auto& ai = unit.controllers().ai;
    // A unit without an AI controller counts as not having acted.
    return ai && (ai->moved || ai->skill_used);
}

// The march: the player first; a unit without the order flag before one
// with it; else the smaller rank (compared signed).
bool marches_before(const system_t& system, const unit::unit_t& a, const unit::unit_t& b) {
    const listener_key_t ka = companion_order_key(system, a);
    const listener_key_t kb = companion_order_key(system, b);
    // When the groups differ, the unit outside the group marches first.
    if (ka.group != kb.group) return kb.group;
    return static_cast<std::int32_t>(ka.number) < static_cast<std::int32_t>(kb.number);
}

// Whether `other` stands in the mover's way under `mode`.
bool blocks(const unit::unit_t& mover, std::int32_t mode, const unit::unit_t& other) {
    const bool companion = (other.flags() & kCompanionFlag) != 0;
    switch (mode) {
        case kBlockPlayer:
            // The player is let through by a companion that is not in a hug; everyone else is in
            // the way.
            return !(companion && !other.in_hug());
        case kBlockFloorOnly:
            return false;
        case kBlockUnits:
            if ((mover.flags() & 0xFFu) != 0) {
                // A later companion that has not yet moved or used a skill
                // this round makes way: it will step on after the mover.
                return !(companion && !other.in_hug() && !acted_this_round(other) &&
                         mover.system() != nullptr &&
                         marches_before(*mover.system(), mover, other));
            }
            [[fallthrough]];
        default:
            // Reached by the remaining modes and, for kBlockUnits, by movers without party bits:
            // every unit blocks, except an object for a mover that passes objects.
            return !(is_object_unit(other) && passes_objects(mover));
    }
}

float wrapped_signed(float angle) {
    // Shifting by half a turn before and after the wrap makes the range start at minus pi: three
    // quarters of a turn becomes minus one quarter.
    return stratum::wrap_positive(angle + kPi, kTwoPi) - kPi;
}

const stratum::implement_t* floor_of(const unit::unit_t& unit) {
    return unit.system() != nullptr ? unit.system()->floor_holder().layout() : nullptr;
}

// Another unit without the companion flag overlaps r.
bool stranger_on(const unit::unit_t& mover, const rect_t& r) {
    if (mover.system() == nullptr) return false;
    for (const auto& [id, object] : mover.system()->units) {
        const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
        // The map can hold objects that are not units; the cast gives null for those and they are
        // skipped.
        if (other == nullptr || other == &mover) continue;
        if ((other->flags() & kCompanionFlag) == 0 && overlaps(area_rect(*other), r)) return true;
    }
    return false;
}

}  // namespace

rect_t area_rect(const unit::unit_t& unit) {
    const unit::area_t& a = unit.area();
    return {a.x0, a.y0, a.x1, a.y1};
}

rect_t moved_rect(const rect_t& rect, point_t offset) {
    return {rect.x0 + offset.x, rect.y0 + offset.y, rect.x1 + offset.x, rect.y1 + offset.y};
}

bool rects_adjacent(const rect_t& a, const rect_t& b) {
    // Growing the first rectangle by one cell on each side makes diagonal neighbours count as
    // well, and overlapping rectangles too. Cells at x 0 and 1 in one row are adjacent, those at x
    // 0 and 2 are not.
    return overlaps({a.x0 - 1, a.y0 - 1, a.x1 + 1, a.y1 + 1}, b);
}

// Measures to the four corner cells and takes the least. Up to 2 by 2 cells these are all the
// cells; in a row of five, the cell directly above the middle one is at distance 2.
std::int32_t point_rect_distance(point_t cell, const rect_t& r) {
    const std::int64_t right = std::int64_t{r.x1} - 1, bottom = std::int64_t{r.y1} - 1;
    return std::min({chebyshev(cell.x, cell.y, r.x0, r.y0), chebyshev(cell.x, cell.y, r.x0, bottom),
                     chebyshev(cell.x, cell.y, right, r.y0),
                     chebyshev(cell.x, cell.y, right, bottom)});
}

std::int32_t rect_distance(const rect_t& a, const rect_t& b) {
    // A single cell is measured directly as a point. Only when both rectangles are larger are the
    // corner cells of one compared with those of the other.
    const bool a_single = single_cell(a), b_single = single_cell(b);
    if (a_single && b_single) return chebyshev(a.x0, a.y0, b.x0, b.y0);
    if (a_single) return point_rect_distance({a.x0, a.y0}, b);
    if (b_single) return point_rect_distance({b.x0, b.y0}, a);
    return std::min({point_rect_distance({a.x0, a.y0}, b), point_rect_distance({a.x0, a.y1 - 1}, b),
                     point_rect_distance({a.x1 - 1, a.y0}, b),
                     point_rect_distance({a.x1 - 1, a.y1 - 1}, b)});
}

bool rect_passable(const stratum::implement_t* floor, const rect_t& r) {
    for (std::int64_t y = r.y0; y < r.y1; ++y)
        for (std::int64_t x = r.x0; x < r.x1; ++x) {
            // Checked per cell, so an empty rectangle passes even without a floor, while any cell
            // at all needs one.
            if (floor == nullptr) return false;
            const point_t cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
            if (floor->cell_at(cell).floor == 0) return false;
        }
    return true;
}

bool rect_free(const unit::unit_t& mover, std::int32_t mode, const rect_t& r) {
    // A unit without a system has no floor either, so any rectangle with cells in it is refused
    // here before the units are looked at.
    if (!rect_passable(floor_of(mover), r)) return false;
    if (mover.system() == nullptr || mode == kBlockFloorOnly) return true;
    for (const auto& [id, object] : mover.system()->units) {
        const auto* other = dynamic_cast<const unit::unit_t*>(object.get());
        // The mover must skip itself, since a unit wider than one cell still overlaps its old area
        // after a single step.
        if (other == nullptr || other == &mover) continue;
        if (overlaps(area_rect(*other), r) && blocks(mover, mode, *other)) return false;
    }
    return true;
}

bool area_free_at(const unit::unit_t& unit, std::int32_t mode, point_t cell) {
    const rect_t a = area_rect(unit);
    // Only the size of the present area is kept: a 2 by 2 unit asked about cell (5, 7) tests x 5
    // to 7 and y 7 to 9, ends excluded.
    return rect_free(unit, mode, {cell.x, cell.y, cell.x + (a.x1 - a.x0), cell.y + (a.y1 - a.y0)});
}

bool step_ok(const unit::unit_t& unit, const rect_t& moved, std::int32_t direction,
             std::int32_t mode) {
    // Any mode but kBlockAllUnits is replaced by the unit's party bit, and that 0 or 1 is then
    // used directly as a blocking mode. Changing the mode constants or the bit would change who
    // blocks a step.
    const std::int32_t blocking = mode == kBlockAllUnits
                                      ? kBlockAllUnits
                                      : static_cast<std::int32_t>(unit.flags() & kPartyFlag);
    if (!rect_free(unit, blocking, moved)) return false;
    // Even directions are straight and have no corners to cut.
    if ((direction & 1) == 0) return true;
    // Only walls stop a diagonal at its corners; units there do not.
    const rect_t area = area_rect(unit);
    const stratum::implement_t* floor = floor_of(unit);
    // A diagonal needs both straight neighbours open: direction 3 tests the areas one step towards
    // 2 and towards 4.
    return rect_passable(floor, moved_rect(area, stratum::dir_offset((direction + 7) % 8))) &&
           rect_passable(floor,
                         moved_rect(area, stratum::dir_offset(stratum::dir_add(direction, 1))));
}

bool can_step(const unit::unit_t& unit, std::int32_t direction, std::int32_t mode) {
    return step_ok(unit, moved_rect(area_rect(unit), stratum::dir_offset(direction)), direction,
                   mode);
}

// Turns a blocked direction k steps to the side the asked angle leans to, or gives none. The
// callers pass 2 for a straight direction and 1 for a diagonal, so the result is always straight
// and needs no corner test.
std::int32_t slide_dir(float angle, std::int32_t direction, const unit::unit_t& unit,
                       std::int32_t k) {
    // A NaN angle leaves nothing to lean to, so there is no slide.
    if (std::isnan(angle)) return stratum::kNoDir;
    const float a0 = static_cast<float>(direction) * kTwoPi / 8.0f;
    const float g = wrapped_signed(angle);
    const float h = wrapped_signed(a0);
    // The inner shift makes the difference non-negative and the wrap then picks the shorter way
    // round. For direction 0, an angle of 0.3 gives 0.3 and leans towards higher directions, and
    // -0.3 leans the other way.
    const float delta = wrapped_signed((g >= h ? g : g + kTwoPi) - h);
    if (!(std::fabs(delta) > kOneDegree)) return stratum::kNoDir;
    const std::int32_t n = stratum::dir_add(direction, delta < 0.0f ? -k : k);
    if (n == stratum::kNoDir) return stratum::kNoDir;
    return rect_free(unit, kBlockPlayer, moved_rect(area_rect(unit), stratum::dir_offset(n)))
               ? n
               : stratum::kNoDir;
}

std::int32_t player_step_dir(const unit::unit_t& unit, std::int32_t direction, float angle) {
    if (direction < 0 || direction > 7) return stratum::kNoDir;
    if (can_step(unit, direction, kBlockPlayer)) return direction;
    const rect_t area = area_rect(unit);
    // A unit without the companion flag ahead stops the step outright; sliding is left for walls
    // and companions.
    if (stranger_on(unit, moved_rect(area, stratum::dir_offset(direction)))) return stratum::kNoDir;
    if ((direction & 1) == 0) return slide_dir(angle, direction, unit, 2);

    const std::int32_t b = stratum::dir_add(direction, 1);
    const std::int32_t c = stratum::dir_add(direction, -1);
    const rect_t rb = moved_rect(area, stratum::dir_offset(b));
    const rect_t rc = moved_rect(area, stratum::dir_offset(c));
    const bool b_free = rect_free(unit, kBlockPlayer, rb);
    const bool c_free = rect_free(unit, kBlockPlayer, rc);
    if (!b_free && !c_free) return stratum::kNoDir;
    // With one side open the angle is not consulted: the unit takes that side if the step itself
    // is allowed.
    if (!b_free) return can_step(unit, c, kBlockUnits) ? c : stratum::kNoDir;
    if (!c_free) return can_step(unit, b, kBlockUnits) ? b : stratum::kNoDir;

    // With both sides open the angle decides first; the cell kinds below matter only when it is
    // missing, within a degree of the diagonal, or leads to no free side.
    const std::int32_t slid = slide_dir(angle, direction, unit, 1);
    if (slid != stratum::kNoDir) return slid;
    // The comparison below looks at a single cell for each place, so it is limited to units of
    // size 1.
    if (unit.size() > 1) return stratum::kNoDir;
    // Between two open cells of different kinds the unit keeps to the kind
    // it does not stand on: out of a corridor into a room, or back.
    const stratum::implement_t* floor = floor_of(unit);
    const bool own = is_corridor_cell(floor, {area.x0, area.y0});
    const bool at_b = is_corridor_cell(floor, {rb.x0, rb.y0});
    const bool at_c = is_corridor_cell(floor, {rc.x0, rc.y0});
    if (at_b == at_c) return stratum::kNoDir;
    // Standing in a room with a corridor cell at b and a room cell at c, the unit goes to b;
    // standing in the corridor, it goes to c.
    if (own != at_b) return can_step(unit, b, kBlockUnits) ? b : stratum::kNoDir;
    return can_step(unit, c, kBlockUnits) ? c : stratum::kNoDir;
}

std::int32_t dir_toward(stratum::float_point_t from, stratum::float_point_t to) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    // Two equal points have no direction between them, and atan2 would still return an angle for
    // them.
    if (std::isnan(dx) || std::isnan(dy) || (dx == 0.0f && dy == 0.0f)) return stratum::kNoDir;
    // The quarter turn puts direction 0 towards smaller y: a target straight that way has atan2 at
    // minus a quarter turn, which becomes 0, and one towards larger x becomes a quarter turn.
    return stratum::dir_from_angle(std::atan2(dy, dx) + kPi / 2.0f);
}

bool is_corridor_cell(const stratum::implement_t* floor, point_t cell) {
    if (floor == nullptr) return false;
    // A corridor is whatever is neither wall nor part of a room; a negative room index means no
    // room.
    return floor->cell_at(cell).kind != stratum::kWall &&
           floor->room_of(stratum::grid_index(cell)) < 0;
}

void keep_units_in_direction(std::vector<std::shared_ptr<unit::unit_t>>& list,
                             stratum::float_point_t point, std::int32_t direction) {
    std::erase_if(list, [&](const std::shared_ptr<unit::unit_t>& unit) {
        // Null entries are dropped along with the units lying elsewhere, and those kept stay in
        // their order.
        return !unit || dir_toward(point, stratum::grid_rect_center(area_rect(*unit))) != direction;
    });
}

std::vector<point_t>::iterator partition_cells_in_facing(std::vector<point_t>& list,
                                                         stratum::float_point_t point,
                                                         const unit::unit_t& unit) {
    // The returned iterator marks the first cell outside the facing. The partition is not stable,
    // so the order within both halves may change.
    return std::partition(list.begin(), list.end(), [&](point_t cell) {
        return dir_toward(point, stratum::grid_to_float(cell)) == unit.direction();
    });
}

}  // namespace vessik::battle::logic

namespace vessik::battle {

std::int32_t wrap_int(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    // An empty or reversed range returns the value unchanged, which also keeps the remainder below
    // from dividing by zero.
    if (hi <= lo) return v;
    const std::int64_t span = std::int64_t{hi} - lo;
    std::int64_t r = (std::int64_t{v} - lo) % span;
    // The remainder takes the sign of its left operand: -1 in the range 0 to 8 gives -1, and
    // adding the span makes it 7. The upper end is exclusive, so 8 becomes 0.
    if (r < 0) r += span;
    return static_cast<std::int32_t>(lo + r);
}

}  // namespace vessik::battle
