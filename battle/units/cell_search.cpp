// The placement test and the spiral searches for a free cell.
#include "battle/units/cell_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"

namespace vessik::battle {
namespace {

using stratum::point_t;

// Tests whether a square of cells is free and searches outwards for one that is. can_place is the
// test behind the searches: the spiral ones reach it through usable, place_around through its own
// lambda. spiral_offset turns an index and a facing into an offset, and spiral_cell adds the
// centre, while place_around walks rectangular rings around the unit's area. The searches only
// return a cell and a found flag, so registering anything there is left to the caller. Rectangles
// are half-open: x from 3 to 5 and x from 5 to 6 share no cell.
bool overlaps(const unit::area_t& a, const stratum::rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool object_like(const unit::object_t& object) {
    return (object.current_record().flags70() & 0x02) != 0;
}

// A negative result means that the cell belongs to no room, which near_exit uses to tell rooms
// from corridors.
std::int32_t room_at(const stratum::implement_t& layout, point_t cell) {
    return layout.room_of(stratum::grid_index(cell));
}

// In a room the two axis distances are added, so the exit itself (0) and its side neighbours (1)
// count, but a diagonal neighbour (1 + 1 = 2) does not. Outside a room all eight neighbours are
// tried, diagonals included.
bool near_exit(const stratum::implement_t& layout, point_t cell) {
    const std::int32_t room = room_at(layout, cell);
    if (room >= 0) {
        for (const stratum::grid_no exit : layout.room_cells(room)) {
            const point_t e = stratum::grid_from_index(exit);
            if (std::abs(e.x - cell.x) + std::abs(e.y - cell.y) <= 1) return true;
        }
        return false;
    }
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            if ((dx != 0 || dy != 0) && room_at(layout, {cell.x + dx, cell.y + dy}) >= 0)
                return true;
    return false;
}

// Ring h >= 1 clockwise from its north-west corner.
point_t ring_cell(std::int32_t h, std::int32_t pos) {
    // The 8h cells split into four sides of 2h, each leaving its last corner to the next side. For
    // h = 2, pos 0 is (-2, -2), 4 is (2, -2), 8 is (2, 2), 12 is (-2, 2) and 15 is (-2, -1).
    const std::int32_t side = 2 * h;
    if (pos < side) return {-h + pos, -h};
    pos -= side;
    if (pos < side) return {h, -h + pos};
    pos -= side;
    if (pos < side) return {h - pos, h};
    pos -= side;
    return {-h, h - pos};
}

// Inverse of ring_cell by trying each position; a cell that is not on the ring gives 0, the same
// as the north-west corner.
std::int32_t ring_position(std::int32_t h, point_t cell) {
    for (std::int32_t pos = 0; pos < 8 * h; ++pos)
        if (ring_cell(h, pos) == cell) return pos;
    return 0;
}

}  // namespace

bool can_place(const system_t& system, point_t cell, std::int32_t info_id, std::int32_t size,
               std::int32_t kind, bool keep_exits, std::uint32_t ignore_id) {
    if (cell.x == stratum::grid_none || cell.y == stratum::grid_none) return false;
    const stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) return false;
    const stratum::rect_t square{cell.x, cell.y, cell.x + size, cell.y + size};
    if (!logic::rect_passable(layout, square)) return false;
    if (kind == 1) {
        // Kept for the whole loop, so the record is looked up at most once per call; a missing
        // record counts as not passing objects.
        std::optional<bool> passes_objects;  // looked up at the first object-like unit
        for (const auto& [id, object] : system.units) {
            const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
            if (fighter == nullptr || !overlaps(fighter->area(), square)) continue;
            if (object_like(*fighter)) {
                if (!passes_objects) {
                    const info::unitinf_t record = info::find_unitinf(info_id);
                    passes_objects = record && (record.flags73() & 0x80) != 0;
                }
                if (*passes_objects) continue;
            }
            return false;
        }
    } else if (kind >= 3 && kind <= 12) {
        // Floor objects are compared by their single cell, whereas units below are compared by
        // their whole area.
        for (const auto& [at, object] : system.lowers) {
            if (!object) continue;
            const std::int32_t object_kind = object->current_record().kind();
            // The exception needs both the id and a kind from 6 to 11; an ignore_id of 0 switches
            // it off.
            if (ignore_id != 0 && object->id() == ignore_id && object_kind >= 6 &&
                object_kind <= 11)
                continue;
            const unit::cell_t c = object->cell();
            if (c.x >= square.x0 && c.x < square.x1 && c.y >= square.y0 && c.y < square.y1)
                return false;
        }
        for (const auto& [id, object] : system.units) {
            const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
            if (fighter != nullptr && object_like(*fighter) && overlaps(fighter->area(), square))
                return false;
        }
    }
    // Only the top-left cell is tested against the exits, whatever the size of the square.
    return !keep_exits || !near_exit(*layout, cell);
}

namespace logic {

point_t spiral_offset(std::int32_t n, std::int32_t facing) {
    // The unsigned cast turns negative facings into large numbers, so one comparison rejects both
    // ends of the range.
    if (static_cast<std::uint32_t>(facing) > 8u) return stratum::kNonePoint;
    if (facing == 8) facing = 0;
    if (n <= 0) return {0, 0};
    if (n <= 8) {
        // front, right, left, back, front-right, back-left, front-left,
        // back-right; a diagonal facing takes back before left.
        static constexpr std::array<std::int32_t, 8> kOrthogonal{0, 2, 6, 4, 1, 5, 7, 3};
        static constexpr std::array<std::int32_t, 8> kDiagonal{0, 2, 4, 6, 1, 5, 7, 3};
        const auto& turns = (facing & 1) != 0 ? kDiagonal : kOrthogonal;
        // The table holds eighths of a turn relative to the facing. With facing 1 and n = 2 the
        // diagonal table gives 2, hence direction 3; with n = 3 it gives 4, hence direction 5.
        return stratum::dir_offset((facing + turns[std::size_t(n - 1)]) % 8);
    }
    // k becomes the odd root whose square opens the ring: n = 9 to 24 gives k = 3 and h = 2, n =
    // 25 gives k = 5 and h = 3. nextafter nudges n up so that rounding cannot drop an exact square
    // into the ring before.
    auto k = static_cast<std::int32_t>(std::floor(std::sqrt(std::nextafter(double(n), 1e300))));
    if (k % 2 == 0) --k;
    const std::int32_t h = (k + 1) / 2;
    const point_t step = stratum::dir_offset(facing);
    // Index k * k lands on this start cell, and the modulo wraps the walk past the north-west
    // corner. For h = 2, n = 24 is 15 steps on, the cell just before the start.
    const std::int32_t start = ring_position(h, {step.x * h, step.y * h});
    return ring_cell(h, (start + n - k * k) % (8 * h));
}

point_t spiral_cell(std::int32_t n, point_t centre, std::int32_t facing) {
    const point_t offset = spiral_offset(n, facing);
    if (offset == stratum::kNonePoint) return stratum::kNonePoint;
    return {centre.x + offset.x, centre.y + offset.y};
}

}  // namespace logic

namespace {

// Without a system, or with a facing that spiral_offset refuses, no cell is usable, so the
// searches run out and report not found.
bool usable(const placement_t& p, point_t cell) {
    return p.system != nullptr && cell != stratum::kNonePoint &&
           can_place(*p.system, cell, p.info_id, p.size, p.kind, p.keep_exits, 0);
}

}  // namespace

// Index 199 lies in ring 7, which begins at 169, so rings 1 to 6 are searched completely and ring
// 7 only in part.
found_cell_t find_free_cell_spiral(point_t start, std::int32_t facing, const placement_t& p) {
    for (std::int32_t i = 0; i < 200; ++i) {
        const point_t cell = logic::spiral_cell(i, start, facing);
        if (usable(p, cell)) return {cell, true};
    }
    return {start, false};
}

found_cell_t find_free_neighbour_cell(point_t cell, std::int32_t facing, const placement_t& p,
                                      std::uint8_t first, const point_t* target) {
    std::int32_t next = first;
    if (target != nullptr && first < 9) {
        std::optional<found_cell_t> kept;
        std::int64_t kept_distance = 0;
        for (std::int32_t i = first; i <= 8; ++i) {
            const point_t c = logic::spiral_cell(i, cell, facing);
            if (!usable(p, c)) continue;
            const std::int64_t dx = c.x - target->x, dy = c.y - target->y;
            const std::int64_t distance = dx * dx + dy * dy;
            // The strict comparison keeps the earlier index when distances are equal.
            if (!kept || distance < kept_distance) {
                kept = found_cell_t{c, true};
                kept_distance = distance;
            }
        }
        if (kept) return *kept;
        // The indices up to 8 have just failed, so the plain search resumes at the second ring.
        next = 9;
    }
    for (std::int32_t i = next; i < 200; ++i) {
        const point_t c = logic::spiral_cell(i, cell, facing);
        if (usable(p, c)) return {c, true};
    }
    return {cell, false};
}

namespace logic {

found_cell_t find_free_cell_near(const unit::object_t& object, point_t cell, std::int32_t facing) {
    const info::unitinf_t& record = object.current_record();
    // Without a record the kind is 0, which takes neither branch of can_place, so units and floor
    // objects are not checked.
    const placement_t placement{false, record ? record.kind() : 0, record ? record.size() : 0,
                                record ? record.id() : 0, object.system()};
    return find_free_neighbour_cell(cell, facing, placement, 0, nullptr);
}

found_cell_t place_around(const unit::unit_t& unit, point_t wanted) {
    const system_t* system = unit.system();
    const info::unitinf_t& record = unit.current_record();
    const auto fits = [&](point_t cell) {
        return system != nullptr &&
               can_place(*system, cell, record.id(), record.size(), record.kind(), false, 0);
    };
    if (fits(wanted)) return {wanted, true};

    const unit::area_t& a = unit.area();
    const stratum::float_point_t c = stratum::grid_rect_center({a.x0, a.y0, a.x1, a.y1});
    const stratum::float_point_t p = stratum::grid_to_float(wanted);
    stratum::float_point_t r = p;
    // When the wanted point is the centre itself there is no direction to turn, so the goal stays
    // on it.
    if (!(p == c)) {
        // Turning the goal slightly off the line from the centre stops border cells that mirror
        // each other across that line from being equally near.
        const float theta = std::atan2(p.y - c.y, p.x - c.x) + 0.017453292f;
        const float reach = std::hypot(p.x - c.x, p.y - c.y) + 0.1f;
        r = {c.x + reach * std::cos(theta), c.y + reach * std::sin(theta)};
    }
    // Distances to a NaN goal cannot be ranked, so the border then keeps its row-by-row order.
    const bool ordered = !std::isnan(r.x) && !std::isnan(r.y);
    // The ring counts before the distance: a free cell in ring 1 is taken even when wanted lies
    // several rings out.
    for (std::int32_t m = 1; m <= 8; ++m) {
        std::vector<point_t> border;
        // The far edges are exclusive, hence the - 1. A one-cell area at (5, 5) has x1 = 6, so
        // ring 1 spans 4 to 6 and has 8 border cells.
        for (std::int32_t y = a.y0 - m; y <= a.y1 + m - 1; ++y)
            for (std::int32_t x = a.x0 - m; x <= a.x1 + m - 1; ++x)
                if (y == a.y0 - m || y == a.y1 + m - 1 || x == a.x0 - m || x == a.x1 + m - 1)
                    border.push_back({x, y});
        if (ordered) {
            const auto distance = [&](point_t q) {
                const float dx = float(q.x) - r.x, dy = float(q.y) - r.y;
                return dx * dx + dy * dy;
            };
            // The sort must be stable, since the collecting order, upper row first and then left,
            // decides ties.
            std::stable_sort(border.begin(), border.end(),
                             [&](point_t q, point_t s) { return distance(q) < distance(s); });
        }
        for (const point_t q : border)
            if (fits(q)) return {q, true};
    }
    return {{a.x0, a.y0}, false};
}

}  // namespace logic

}  // namespace vessik::battle
