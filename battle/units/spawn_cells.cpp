// Spawn candidates, placement along them, and the active player.
#include "battle/units/spawn_cells.h"

#include <algorithm>
#include <utility>

#include "battle/system/system.h"
#include "battle/units/cell_search.h"
#include "battle/units/player_unit.h"
#include "data/rules/random_picks.h"

namespace vessik::battle {
namespace {

using stratum::grid_no;
using stratum::point_t;

// Read as unsigned, a negative index sorts after all others: -1 becomes 4294967295. The sorting,
// the set difference and the binary search below must all use this one order.
bool unsigned_less(grid_no a, grid_no b) {
    return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b);
}

// std::unique drops only equal neighbours, so the sort has to come first.
void sort_unique(std::vector<grid_no>& cells) {
    std::sort(cells.begin(), cells.end(), unsigned_less);
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// The right and bottom edges are exclusive: {2,3,4,5} adds the four cells (2,3), (3,3), (2,4) and
// (3,4). An empty rectangle adds nothing.
void add_rect(std::vector<grid_no>& cells, const stratum::rect_t& rect) {
    for (std::int32_t y = rect.y0; y < rect.y1; ++y)
        for (std::int32_t x = rect.x0; x < rect.x1; ++x)
            cells.push_back(stratum::grid_index({x, y}));
}

// Both inputs must have gone through sort_unique. The result keeps that order, so it can be passed
// in again.
std::vector<grid_no> minus(const std::vector<grid_no>& a, const std::vector<grid_no>& b) {
    std::vector<grid_no> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out),
                        unsigned_less);
    return out;
}

// Our own Fisher-Yates over [first, last): the engine's state, not the
// shuffle's use of it, is what a save keeps.
template <typename It>
void shuffle(It first, It last, engine64_t& engine) {
    const auto n = static_cast<std::int32_t>(last - first);
    // A range of n cells takes n-1 picks, and one of 0 or 1 cells takes none, so the number of
    // draws depends on the list's length.
    for (std::int32_t i = n - 1; i > 0; --i)
        std::iter_swap(first + i, first + Xorshift::pick(engine, 0, i));
}

bool fits(const system_t& system, const info::unitinf_t& record, grid_no cell) {
    const std::int32_t kind = record.kind();
    const bool keep_exits =
        (record.flags70() & 0x02) != 0 || kind == 3 || kind == 4 || kind == 5 || kind == 12;
    return can_place(system, stratum::grid_from_index(cell), record.id(), record.size(), kind,
                     keep_exits, 0);
}

point_t origin(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

}  // namespace

// Candidates are collected, exclusions subtracted, and the rest split by occupancy and shuffled.
// Each early return of an empty list comes before `rlocate` is touched, so the generator advances
// only when a list is produced.
std::vector<grid_no> pick_spawn_cell(system_t& system, std::int32_t margin, bool avoid_player_room,
                                     bool passages_only, bool rooms_only,
                                     const std::optional<stratum::rect_t>& keep_out) {
    const std::shared_ptr<unit::player_unit_t> player = active_player(system);
    const stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) return {};

    std::vector<grid_no> candidates;
    if (rooms_only) {
        // Whole room rectangles are taken here; passages_only and the floor value of a cell play
        // no part in this branch.
        for (std::int32_t room = 0; room < layout->room_count(); ++room)
            add_rect(candidates, layout->room_rect(room));
    } else {
        for (std::int32_t y = 0; y < layout->height(); ++y) {
            for (std::int32_t x = 0; x < layout->width(); ++x) {
                const stratum::cell_t& cell = layout->cell_at({x, y});
                if (cell.floor == 0) continue;
                if (passages_only && (cell.kind == stratum::kWall || cell.room >= 1)) continue;
                candidates.push_back(stratum::grid_index({x, y}));
            }
        }
    }
    sort_unique(candidates);

    std::vector<grid_no> excluded;
    excluded.reserve(100);
    if (keep_out) add_rect(excluded, *keep_out);
    // With a single room nothing is avoided, as that would take away the only room. When there is
    // no player, or the player stands outside any room, room 0 is excluded instead.
    if (avoid_player_room && layout->room_count() > 1) {
        std::int32_t room = player ? layout->room_of(stratum::grid_index(origin(*player))) : -1;
        add_rect(excluded, layout->room_rect(room < 0 ? 0 : room));
    }
    for (std::int32_t room = 0; room < layout->room_count(); ++room) {
        for (const grid_no exit : layout->room_cells(room)) {
            const point_t e = stratum::grid_from_index(exit);
            // Each of these cells blocks the 3 by 3 block around it. Neighbours with a negative
            // index are dropped, and the overlaps between blocks go in the sort_unique below.
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if (const grid_no n = stratum::grid_index({e.x + dx, e.y + dy}); n >= 0)
                        excluded.push_back(n);
        }
    }
    sort_unique(excluded);

    std::vector<grid_no> remaining = minus(candidates, excluded);
    if (remaining.size() < 10) return {};

    if (margin != 0 && player) {
        const unit::area_t& a = player->area();
        bool found = false;
        // The margin shrinks until at least 10 cells are left. Each try subtracts from the
        // untouched `remaining`, so a failed one costs nothing. For a player area of {4,4,5,5}, k
        // = 2 clears {2,2,7,7}, which is 25 cells, and k = 0 clears only the player's own cell. A
        // negative margin never enters the loop and ends in an empty list.
        for (std::int32_t k = margin; k >= 0 && !found; --k) {
            std::vector<grid_no> around;
            add_rect(around, {a.x0 - k, a.y0 - k, a.x1 + k, a.y1 + k});
            sort_unique(around);
            std::vector<grid_no> kept = minus(remaining, around);
            if (kept.size() >= 10) {
                remaining = std::move(kept);
                found = true;
            }
        }
        if (!found) return {};
    }

    std::vector<grid_no> covered;
    for (const auto& [id, object] : system.units)
        if (const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get())) {
            const unit::area_t& a = fighter->area();
            add_rect(covered, {a.x0, a.y0, a.x1, a.y1});
        }
    sort_unique(covered);
    // Occupied cells move to the front because callers read from the back and so reach them last.
    // Each group is shuffled by itself below to keep that split.
    const auto split = std::partition(remaining.begin(), remaining.end(), [&](grid_no cell) {
        return std::binary_search(covered.begin(), covered.end(), cell, unsigned_less);
    });

    // Drawing from a copy makes the advance of `rlocate` independent of the list's length: 12
    // cells or 40 leave it in the same state. The second shuffle continues where the first left
    // the copy, so swapping the two would change the result.
    engine64_t copy = system.rlocate;
    system.rlocate.next();
    shuffle(remaining.begin(), split, copy);
    shuffle(split, remaining.end(), copy);
    return remaining;
}

bool place_at_candidates(system_t& system, const info::unitinf_t& record, point_t& position,
                         std::int32_t& facing, const std::vector<grid_no>& candidates,
                         double balance) {
    // The cast turns negative values into large ones, so -1 is drawn anew while 0 to 7 stay. This
    // happens before the position test, so a given position still gets a valid facing.
    if (static_cast<std::uint32_t>(facing) >= 8u) facing = Xorshift::pick(system.rlocate, 0, 7);
    // Both coordinates must be set; a position with only one of them is treated as none and
    // overwritten.
    if (position.x != stratum::grid_none && position.y != stratum::grid_none) return true;
    const stratum::implement_t* layout = system.floor_holder().layout();
    if (layout == nullptr) return false;

    // The room count is tested first, so floors with fewer than 3 rooms take no draw from `reloc`.
    if (layout->room_count() >= 3 && Xorshift::chance(system.reloc, balance)) {
        std::vector<std::int32_t> counts(std::size_t(layout->room_count()), 0);
        const auto count = [&](grid_no cell) {
            const std::int32_t room = layout->room_of(cell);
            if (room < 0) return;
            if (std::size_t(room) >= counts.size()) counts.resize(std::size_t(room) + 1, 0);
            ++counts[std::size_t(room)];
        };
        const std::int32_t kind = record.kind();
        // Kind 1 is weighed against the units, kinds 3 to 12 against the entries of `lowers`.
        // Other kinds leave all counts at 0, so every room ties for least.
        if (kind == 1) {
            for (const auto& [id, object] : system.units)
                if (const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get()))
                    count(stratum::grid_index(origin(*fighter)));
        } else if (kind >= 3 && kind <= 12) {
            for (const auto& [cell, object] : system.lowers) count(cell);
        }
        // Empty rooms take part in the minimum: counts of 2, 0 and 1 give 0, and only candidates
        // in the second room are tried.
        const std::int32_t least = *std::min_element(counts.begin(), counts.end());
        for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
            const std::int32_t room = layout->room_of(*at);
            if (room < 0 || counts[std::size_t(room)] > least) continue;
            if (fits(system, record, *at)) {
                position = stratum::grid_from_index(*at);
                return true;
            }
        }
    }
    // The general walk also catches a balanced search that found no fit. It takes candidates
    // outside rooms as well, and an empty list falls through to false.
    for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
        if (fits(system, record, *at)) {
            position = stratum::grid_from_index(*at);
            return true;
        }
    }
    return false;
}

bool place_object(system_t& system, const info::unitinf_t& record, point_t& position,
                  std::int32_t& facing, std::int32_t margin, bool avoid_player_room,
                  double balance) {
    if (static_cast<std::uint32_t>(facing) >= 8u) {
        if ((record.flags73() & 0x01) != 0) {
            // The state is advanced before its low bit is read: an even value gives facing 3, an
            // odd one 5.
            system.rlocate.next();
            facing = (system.rlocate.low & 1u) == 0 ? 3 : 5;
        } else {
            facing = Xorshift::pick(system.rlocate, 0, 7);
        }
    }
    // Returning before the list is built spares the `rlocate` step that pick_spawn_cell would
    // take.
    if (position.x != stratum::grid_none && position.y != stratum::grid_none) return true;
    const std::vector<grid_no> candidates =
        pick_spawn_cell(system, margin, avoid_player_room, false, true, std::nullopt);
    return place_at_candidates(system, record, position, facing, candidates, balance);
}

std::shared_ptr<unit::player_unit_t> active_player(system_t& system) {
    // The cache does not own the unit: once the unit is destroyed, lock() gives null and the
    // search runs again. While it lives it is returned without testing its flag again.
    if (auto cached = system.active_player_cache.lock()) return cached;
    std::shared_ptr<unit::player_unit_t> found;
    for (const auto& [id, object] : system.units) {
        const auto* fighter = dynamic_cast<const unit::unit_t*>(object.get());
        if (fighter == nullptr || (fighter->flags() & 1u) == 0) continue;
        // The search stops at the first unit with the bit even if the cast fails, so the answer is
        // then null rather than a later unit. Storing null leaves the cache empty, and the next
        // call searches afresh.
        found = std::dynamic_pointer_cast<unit::player_unit_t>(object);
        break;
    }
    system.active_player_cache = found;
    return found;
}

std::uint32_t active_player_id(system_t& system) {
    const auto player = active_player(system);
    return player ? player->id() : 0;
}

}  // namespace vessik::battle
