// Placing range shapes on the floor, the basic attack's areas and the reach
// of a skill list.
#include "battle/ai/range_area.h"

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "battle/ai/range_cells.h"
#include "battle/ai/range_table.h"
#include "battle/ai/target_distances.h"
#include "battle/logic/logic_cells.h"
#include "battle/system/system.h"
#include "battle/units/unit_object.h"
#include "data/records/master_tables.h"
#include "data/rules/config.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;

// Battle configuration values of the reach.
constexpr std::int32_t kSkillReachBase = 181;
constexpr std::int32_t kSpecialRangeReach = 182;
constexpr std::int32_t kFarReachBonus = 183;
// A skill with this range adds nothing to the reach; skill_reach passes over it.
constexpr std::uint32_t kNoRange = 0x22FFFFFF;
// The ranges that target computation handles apart; any of them makes the
// reach configuration value 182.
constexpr std::uint32_t kSpecialRanges[] = {0x220000F0, 0x220000F5, 0x220000F6,
                                            0x220000F7, 0x220000F8, 0x220000F9,
                                            0x220000FA, 0x220000FC, 0x220000FD};

// Adds as unsigned numbers because signed overflow is undefined; an out-of-range sum wraps around
// instead.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

point_t step(point_t cell, point_t d, std::int32_t times = 1) {
    return {wrap_add(cell.x, d.x * times), wrap_add(cell.y, d.y * times)};
}

// Widened before negating, since the negative of the smallest 32-bit value does not fit in 32
// bits.
std::int64_t magnitude(std::int32_t value) {
    return value < 0 ? -std::int64_t{value} : std::int64_t{value};
}

// Both halves go through uint32 first, so a negative y cannot spread its sign bits over x: (1, -1)
// gives 0x00000001FFFFFFFF.
std::uint64_t cell_key(point_t cell) {
    return (std::uint64_t{static_cast<std::uint32_t>(cell.x)} << 32) |
           static_cast<std::uint32_t>(cell.y);
}

using cell_set_t = std::unordered_set<std::uint64_t>;

bool inside(const stratum::rect_t& area, point_t cell) {
    return cell.x >= area.x0 && cell.x < area.x1 && cell.y >= area.y0 && cell.y < area.y1;
}

// The floor as the range shapes read it: no floor, or a cell outside it,
// reads as a wall that cannot be stood on.
class floor_reader_t {
public:
    explicit floor_reader_t(const system_t* system)
        : layout_(system != nullptr ? system->floor_holder().layout() : nullptr) {}
    // Returns a reference in both cases, so the callers below need no null check of their own.
    const stratum::cell_t& at(point_t cell) const {
        return layout_ != nullptr ? layout_->cell_at(cell) : stratum::outside_cell();
    }
    // Read from another field than wall, so the two are separate questions: a cell that fails this
    // test need not be a wall.
    bool passable(point_t cell) const { return at(cell).floor != 0; }
    bool wall(point_t cell) const { return at(cell).kind == stratum::kWall; }
    std::int32_t room(point_t cell) const {
        return layout_ != nullptr ? layout_->room_of(stratum::grid_index(cell)) : -1;
    }

private:
    const stratum::implement_t* layout_;
};

// The cells of `cells` connected to the area through their eight
// neighbours, found by passes until one adds nothing; `first` (when given)
// joins before the passes. Row-major without duplicates.
cell_list_t connected_to_area(const cell_list_t& cells, const stratum::rect_t& area,
                              const point_t* first) {
    // The area's cells seed the search but do not enter the result by themselves. The cell of a
    // one-cell unit has no reached neighbour at first, so it joins only after a cell beside it
    // has, or when it is handed in as first.
    cell_set_t reached;
    for (std::int32_t y = area.y0; y < area.y1; ++y)
        for (std::int32_t x = area.x0; x < area.x1; ++x) reached.insert(cell_key({x, y}));
    cell_list_t result, left = cells;
    if (first != nullptr) {
        result.push_back(*first);
        reached.insert(cell_key(*first));
        // first must be one of the cells: if find came back with the end, this erase would be
        // undefined.
        left.erase(std::find(left.begin(), left.end(), *first));
    }
    const auto touches = [&](point_t cell) {
        for (std::int32_t d = 0; d < 8; ++d)
            if (reached.contains(cell_key(step(cell, stratum::dir_offset(d))))) return true;
        return false;
    };
    // A cell accepted in a pass already counts for the cells after it in the same pass. Each
    // further pass needs at least one cell to have moved out of left, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        cell_list_t still;
        for (const point_t cell : left) {
            if (touches(cell)) {
                result.push_back(cell);
                reached.insert(cell_key(cell));
                moved = true;
            } else {
                still.push_back(cell);
            }
        }
        left = std::move(still);
    }
    // The result was gathered in the order of discovery; sorting here means any nearest-first
    // order of the input is lost.
    sort_unique_row_major(result);
    return result;
}

// The spread from the user's area, nearest cells first, ended by the first
// cell it cannot reach (see refine_area's step comments).
void spread_from_area(cell_list_t& cells, const floor_reader_t& floor, const stratum::rect_t& area,
                      bool projectile, bool holding) {
    cell_set_t reached;
    // Depends on the cells coming nearest first: each may lean only on the area and on cells
    // accepted before it.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const point_t cell = cells[i];
        bool ok = false;
        if (floor.passable(cell)) {
            // Without projectile a passable cell under the user is accepted at once. With it, such
            // a cell needs a neighbour like any other.
            if (!projectile && inside(area, cell)) ok = true;
            for (std::int32_t d = 0; d < 8 && !ok; ++d) {
                const point_t way = stratum::dir_offset(d);
                const point_t next = step(cell, way);
                if (!floor.passable(next)) continue;
                if (inside(area, next))
                    ok = true;
                else if (reached.contains(cell_key(next)))
                    ok = !projectile || floor.passable(step(cell, way, 2));
            }
        }
        if (!ok) {
            // A projectile whose very first cell is the user's own keeps that one cell while
            // holding, and loses the whole list otherwise.
            const bool keep_own = projectile && i == 0 && inside(area, cell) && holding;
            // Cuts off everything from the failed cell on, including later cells that might have
            // been reachable by another way.
            cells.resize(keep_own ? 1 : i);
            return;
        }
        reached.insert(cell_key(cell));
    }
}

}  // namespace

bool holding_flag(const unit::unit_t& user) {
    // A hug target alone is not enough: a non-null holding_hug turns the answer to false.
    return user.holding_hug() == nullptr && user.hug_target() != nullptr;
}

void add_held_unit_cell(cell_list_t& cells, const unit::unit_t& user) {
    const std::shared_ptr<unit::unit_t> held = user.hug_target();
    // Both sides must agree on the hug; if the other unit names a different holder, the list keeps
    // its cells and its order.
    if (!held || held->hugged_by().get() != &user) return;
    // The binary search below needs row-major order. The list stays in that order even when the
    // cell turns out to be present already.
    std::sort(cells.begin(), cells.end(), row_major_less);
    // Only the held unit's top-left cell is added, whatever its size.
    const point_t cell{held->area().x0, held->area().y0};
    const auto at = std::lower_bound(cells.begin(), cells.end(), cell, row_major_less);
    if (at == cells.end() || *at != cell) cells.insert(at, cell);
}

// Turns offsets into floor cells and narrows them down in a fixed order: shift, held unit, walls
// set aside, standing or spread test, walls put back, same room, connection to the area. The order
// matters, since the walls would not survive the test they are kept out of, and the later steps
// work on what the earlier ones left.
cell_list_t refine_area(cell_list_t cells, const rangeinf_t* entry, const system_t* system,
                        const unit::unit_t* user, const stratum::rect_t& area, bool holding,
                        bool add_held) {
    // Offsets count from the area's top-left cell: offset (-1, 2) on an area starting at (10, 4)
    // gives (9, 6).
    for (point_t& cell : cells) cell = {wrap_add(cell.x, area.x0), wrap_add(cell.y, area.y0)};
    if (holding && add_held && user != nullptr) add_held_unit_cell(cells, *user);
    // Without either of these two options the cells go back unfiltered, and the remaining options
    // are not looked at.
    if (entry == nullptr || (entry->option & (kRangeFloorAware | kRangeSpread)) == 0) return cells;
    const std::uint32_t option = entry->option;
    const floor_reader_t floor(system);
    // The centre of the cells themselves, hence the -1 on the exclusive end: x0 = 4 and x1 = 6
    // give (4 + 5) / 2 = 4.5.
    const float cx = (static_cast<float>(area.x0) + static_cast<float>(area.x1 - 1)) / 2.0f;
    const float cy = (static_cast<float>(area.y0) + static_cast<float>(area.y1 - 1)) / 2.0f;
    const auto nearer = [cx, cy](point_t a, point_t b) {
        const auto d2 = [cx, cy](point_t c) {
            const float dx = static_cast<float>(c.x) - cx, dy = static_cast<float>(c.y) - cy;
            return dx * dx + dy * dy;
        };
        return d2(a) < d2(b);
    };

    // Collected before the filtering below, which would drop the walls that cannot be stood on.
    // Only walls within one cell of the area count.
    cell_list_t walls;
    if ((option & kRangeNearWalls) != 0) {
        for (const point_t cell : cells)
            if (floor.wall(cell) && area_cell_distance(area, cell) <= 1) walls.push_back(cell);
    }
    if ((option & kRangeSpread) == 0) {
        std::erase_if(cells, [&](point_t cell) { return !floor.passable(cell); });
    } else {
        // spread_from_area stops at the first cell it cannot reach, so the nearest cells have to
        // come first.
        std::stable_sort(cells.begin(), cells.end(), nearer);
        spread_from_area(cells, floor, area, (option & kRangeConnected) != 0, holding);
    }
    if (!walls.empty()) {
        cells.insert(cells.end(), walls.begin(), walls.end());
        // A wall cell may still be in the list, so duplicates are removed before the nearest-first
        // order is restored.
        sort_unique_row_major(cells);
        std::stable_sort(cells.begin(), cells.end(), nearer);
    }
    if ((option & kRangeSameRoom) != 0) {
        std::int32_t room = -1;
        // The first cell of the area that lies in a room decides, so a unit standing half in a
        // doorway still counts as being in that room.
        for (std::int32_t y = area.y0; y < area.y1 && room < 0; ++y)
            for (std::int32_t x = area.x0; x < area.x1 && room < 0; ++x) room = floor.room({x, y});
        // With no part of the area in a room there is no room to compare with, so connection to
        // the area takes the place of the room test.
        if (room >= 0)
            std::erase_if(cells, [&](point_t cell) { return floor.room(cell) != room; });
        else
            cells = connected_to_area(cells, area, nullptr);
    }
    if ((option & kRangeConnected) != 0) {
        // While holding, a front cell under the user is handed over as first, because a one-cell
        // unit's own cell could otherwise drop out for want of a reached neighbour.
        const bool own_first = holding && !cells.empty() && inside(area, cells.front());
        const point_t first = own_first ? cells.front() : point_t{};
        cells = connected_to_area(cells, area, own_first ? &first : nullptr);
    }
    return cells;
}

cell_list_t range_area(const range_query_t& query, const unit::unit_t& user, std::int32_t variant,
                       std::int32_t direction, bool add_held) {
    // The entry is chosen by the unit's size and used twice: for its offsets, and in refine_area
    // for its options.
    const rangeinf_t* entry = range_offsets(query, user.size());
    return refine_area(range_cells_sorted(entry, variant, direction), entry, user.system(), &user,
                       area_rect(user), holding_flag(user), add_held);
}

range_query_t basic_attack_query(const unit::unit_t& user) {
    // A local copy, so its list of extra ranges can be moved into the query.
    unit::attack_profile_t profile = user.attack_profile();
    return {static_cast<std::int32_t>(profile.range_id), std::move(profile.extra_ranges),
            profile.flag};
}

namespace {

std::int32_t basic_attack_variant(const unit::unit_t& user) {
    const unit::basic_attack_t& attack = user.basic_attack();
    // Without a skill on the basic attack there are no shape flags to read, so variant 0 is used.
    return attack.skill ? uses_line_variant(attack.skill, user) : 0;
}

}  // namespace

cell_list_t basic_attack_area_towards(const unit::unit_t& user, std::int32_t direction) {
    return range_area(basic_attack_query(user), user, basic_attack_variant(user), direction, true);
}

// Covers all directions at once where basic_attack_area_towards covers one; query, variant and
// held-unit handling are the same. The chase uses it to find what another unit threatens,
// whichever way that unit faces.
cell_list_t basic_attack_area(const unit::unit_t& user) {
    const rangeinf_t* entry = range_offsets(basic_attack_query(user), user.size());
    return refine_area(range_cells_all_directions(entry, basic_attack_variant(user)), entry,
                       user.system(), &user, area_rect(user), holding_flag(user), true);
}

// Bit 0x04 is tested first and wins, so 0x0C gives 0. With neither bit set the user decides: 0 for
// a player's unit or a boss, 1 for others.
std::int32_t uses_line_variant(const info::skillinf_t& skill, const unit::unit_t& user) {
    const std::uint8_t shape = skill.flag_byte(4);  // byte 80
    if ((shape & 0x04) != 0) return 0;
    if ((shape & 0x08) != 0) return 1;
    constexpr std::uint32_t kPlayersUnit = 0x0001, kBoss = 0x0200;
    return (user.flags() & (kPlayersUnit | kBoss)) != 0 ? 0 : 1;
}

// Gives the largest offset on either axis that the usable skills cover, never less than the
// configured base before the bonus is added.
std::int32_t skill_reach(std::span<const std::uint32_t> skill_ids, const unit::unit_t& user) {
    const bool enemy = ((user.flags() >> 8) & 0xFF) != 0;
    // A set, so skills that share range, variant and flag are measured once.
    std::set<std::tuple<std::uint32_t, std::int32_t, bool>> ranges;
    for (const std::uint32_t id : skill_ids) {
        const info::skillinf_t skill = info::skillinf_by_id(static_cast<std::int32_t>(id));
        if (!skill) continue;
        const bool enemy_usable = (skill.flag_byte(8) & 0x20) != 0;  // byte 84
        if (enemy && !enemy_usable) continue;
        const auto range = static_cast<std::uint32_t>(skill.area_range_id());
        // One special range settles the result: ranges gathered from earlier skills are discarded
        // and the bonus at the end is not added. Skills an enemy cannot use were skipped above and
        // cannot trigger this.
        if (std::find(std::begin(kSpecialRanges), std::end(kSpecialRanges), range) !=
            std::end(kSpecialRanges))
            return ::battle_config().get_int(kSpecialRangeReach, 10);
        if (range == kNoRange) continue;
        ranges.insert({range, uses_line_variant(skill, user), enemy_usable});
    }
    std::int64_t reach = ::battle_config().get_int(kSkillReachBase, 3);
    // The record's size takes precedence over the unit's own when there is a record.
    const std::int32_t size = user.current_record() ? user.current_record().size() : user.size();
    for (const auto& [range, variant, flag] : ranges) {
        const rangeinf_t* entry = range_offsets({static_cast<std::int32_t>(range), {}, 0}, size);
        // The axes are compared separately, so offset (-4, 2) counts as 4, not 6. A range shorter
        // than the base changes nothing.
        for (const point_t cell : range_cells_all_directions(entry, variant))
            reach = std::max({reach, magnitude(cell.x), magnitude(cell.y)});
    }
    if (user.current_record() && (user.current_record().flags72() & 0x08) != 0)
        reach += ::battle_config().get_int(kFarReachBonus, 2);
    // The sum is kept in 64 bits so that the bonus cannot overflow it, and is limited to the
    // 32-bit range before narrowing.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        reach, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vessik::battle::logic
