// The greedy approach and the two exit movers.
#include "battle/ai/approach.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <vector>

#include "battle/ai/ai_order.h"
#include "battle/ai/target_distances.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/unit_step.h"
#include "battle/system/system.h"
#include "battle/units/blocking_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "data/rules/random_picks.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::float_point_t;
using stratum::grid_no;
using stratum::point_t;
using stratum::rect_t;

float distance(float_point_t a, float_point_t b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The ranking key; a NaN distance (a goal without a cell) ranks last.
auto rank_key(const approach_candidate_t& c) {
    // A NaN compares false both ways, which would break the ordering std::stable_sort requires.
    // The flag ranks it last and the distance is replaced by 0 so that such candidates compare
    // equal.
    const bool none = std::isnan(c.euclid);
    // Fields compare from left to right: avoiding a stop cell outweighs any gain in distance, and
    // the straight-line distance only settles what the two grid distances leave tied.
    return std::make_tuple(c.stop, c.chebyshev, c.manhattan, none, none ? 0.0f : c.euclid);
}

rect_t single_rect(point_t cell) {
    return {cell.x, cell.y, cell.x + 1, cell.y + 1};
}

const stratum::implement_t* floor_of(const unit::unit_t& unit) {
    return unit.system() != nullptr ? unit.system()->floor_holder().layout() : nullptr;
}

}  // namespace

// The room is taken from the top-left cell of the unit's area alone, even for a unit several cells
// wide. Without a floor the answer is -1, which approach treats as being outside a room.
std::int32_t unit_room(const unit::unit_t& unit) {
    const stratum::implement_t* floor = floor_of(unit);
    return floor != nullptr ? floor->room_of(stratum::grid_index({unit.area().x0, unit.area().y0}))
                            : -1;
}

// Ranks staying and each possible step by closeness to the target, then takes the first that
// works. The result is 1 for a step or a deliberate stay, 0 when nothing could be done. It clears
// the waypoint, so callers that need one must set it again afterwards.
std::int32_t approach(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                      std::int32_t no_stay, std::int32_t avoid_stops, const rect_t& target) {
    const rect_t area = area_rect(unit);
    const float_point_t goal = stratum::grid_rect_center(target);
    const float_point_t centre = stratum::grid_rect_center(area);
    const std::int32_t room = unit_room(unit);
    ai_t& ai = unit_ai_get(unit);

    std::vector<approach_candidate_t> list;
    list.reserve(9);
    if (no_stay == 0) {
        const std::int32_t m = rect_manhattan_distance(target, area);
        // Staying has direction -1 and a stop value of 0, even if the unit already stands on a
        // stop cell.
        list.push_back(
            {distance(goal, centre), m, room != -1 ? rect_distance(target, area) : m, 0, -1});
    }
    // Staying is kept out of the shuffle and remains first, so the stable sort lets it win a full
    // tie with a step.
    const std::size_t first_step = list.size();
    const bool weigh_stops = room != -1 && avoid_stops == 1 && unit.system() != nullptr &&
                             has_stop_cells(*unit.system());
    for (std::int32_t d = 0; d < 8; ++d) {
        // Outside a room only the four even directions are tried, and the Manhattan distance
        // stands in for the Chebyshev one.
        if (room == -1 && d % 2 != 0) continue;
        const point_t offset = stratum::dir_offset(d);
        const rect_t moved = moved_rect(area, offset);
        approach_candidate_t c;
        c.euclid = distance(goal, {centre.x + static_cast<float>(offset.x),
                                   centre.y + static_cast<float>(offset.y)});
        c.manhattan = rect_manhattan_distance(target, moved);
        c.chebyshev = room != -1 ? rect_distance(target, moved) : c.manhattan;
        c.stop = weigh_stops && rect_has_stop(*unit.system(), moved) ? 1 : 0;
        c.dir = d;
        list.push_back(c);
    }
    // The stable sort keeps the order of equal candidates, so shuffling the steps first makes ties
    // random. This advances the unit's AI engine even when there is no tie.
    shuffle_forward(ai.ai_engine, list.begin() + static_cast<std::ptrdiff_t>(first_step),
                    list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const approach_candidate_t& a, const approach_candidate_t& b) {
                         return rank_key(a) < rank_key(b);
                     });

    ai.waypoint = -1;
    const std::int32_t step_mode = mode == kStepModeSteady ? kBlockAllUnits : kBlockUnits;
    for (const approach_candidate_t& c : list) {
        // Everything ranked below staying is never tried. A blocked unit therefore waits rather
        // than moving away, unless no_stay left this candidate out.
        if (c.dir == -1) return 1;
        if (can_step(unit, c.dir, step_mode) &&
            step_unit(acts, unit, mode, avoid_stops, c.dir, false))
            return 1;
    }
    return 0;
}

bool approach_cell(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t no_stay, std::int32_t avoid_stops, point_t cell) {
    return approach(acts, unit, mode, no_stay, avoid_stops, single_rect(cell)) != 0;
}

bool head_for_exit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t room) {
    const stratum::implement_t* floor = floor_of(unit);
    if (floor == nullptr) return false;
    // A copy is needed because the exits may be shuffled below.
    std::vector<grid_no> exits = floor->room_cells(room);
    if (exits.empty()) return false;
    ai_t& ai = unit_ai_get(unit);
    // A remembered exit that does not belong to this room is dropped. The binary search relies on
    // the cells being sorted, so it must come before the shuffle.
    if (ai.waypoint != -1 && !std::binary_search(exits.begin(), exits.end(), ai.waypoint))
        ai.waypoint = -1;
    if (ai.waypoint == -1) {
        const auto last = static_cast<std::int32_t>(exits.size()) - 1;
        if (ai.visited_exits.empty()) {
            ai.waypoint = exits[static_cast<std::size_t>(Xorshift::pick(ai.ai_engine, 0, last))];
        } else {
            // The search below replaces its best only with a strictly greater age, so the shuffle
            // decides between exits of equal age.
            shuffle_forward(ai.ai_engine, exits.begin(), exits.end());
            // The age is the exit's first position in visited_exits, or the list's size if it is
            // not there. With A and B listed in that order and C not listed, the ages are 0, 1 and
            // 2, so C is chosen.
            const auto age = [&](grid_no exit) {
                const auto at = std::find(ai.visited_exits.begin(), ai.visited_exits.end(), exit);
                return at - ai.visited_exits.begin();
            };
            grid_no best = exits.front();
            auto best_age = age(best);
            for (const grid_no exit : exits)
                if (const auto a = age(exit); a > best_age) {
                    best = exit;
                    best_age = a;
                }
            ai.waypoint = best;
        }
    }
    const grid_no w = ai.waypoint;
    const std::int32_t result =
        approach(acts, unit, mode, 0, 1, single_rect(stratum::grid_from_index(w)));
    // approach has reset the waypoint to -1. Putting it back, even after a failed move, keeps the
    // unit heading for the same exit on the next call.
    ai.waypoint = w;
    return result != 0;
}

bool escape_by_exit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode, std::int32_t room,
                    const unit::unit_t& other) {
    const stratum::implement_t* floor = floor_of(unit);
    if (floor == nullptr) return false;
    const std::vector<grid_no>& exits = floor->room_cells(room);
    const float_point_t m = stratum::grid_rect_center(area_rect(unit));
    const float_point_t q = stratum::grid_rect_center(area_rect(other));
    float best = FLT_MAX;
    grid_no w = -1;
    for (const grid_no exit : exits) {
        const float_point_t e = stratum::grid_to_float(stratum::grid_from_index(exit));
        const float dm = (m.x - e.x) * (m.x - e.x) + (m.y - e.y) * (m.y - e.y);
        const float dq = (q.x - e.x) * (q.x - e.x) + (q.y - e.y) * (q.y - e.y);
        // An exit counts only if the unit is strictly nearer to it than the other unit is, and the
        // nearest such exit wins. Squared distances are enough for comparing: 9 against 4 is
        // rejected, 16 against 25 is accepted.
        if (dm < best && dq > dm) {
            best = dm;
            w = exit;
        }
    }
    // With no such exit the unit does not move and its earlier waypoint is kept, because approach
    // has not run.
    if (w == -1) return false;
    const std::int32_t result =
        approach(acts, unit, mode, 0, 0, single_rect(stratum::grid_from_index(w)));
    // Stored after the move because approach clears it; head_for_exit can then go on towards this
    // exit if it belongs to the room it is given.
    unit_ai_get(unit).waypoint = w;
    return result != 0;
}

}  // namespace vessik::battle::logic
