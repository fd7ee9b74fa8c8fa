// The chase, the flight and the trail walk of computer units.
#include "battle/ai/chase_flee.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/ai/ai_order.h"
#include "battle/ai/approach.h"
#include "battle/ai/range_area.h"
#include "battle/ai/target_distances.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/unit_step.h"
#include "battle/system/system.h"
#include "battle/units/blocking_cells.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "battle/units/unit_values.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::float_point_t;
using stratum::grid_no;
using stratum::point_t;
using stratum::rect_t;

// The free-cell mode of the movers: units pass in turn mode 2.
std::int32_t placement_mode(std::int32_t mode) {
    return mode == 2 ? 3 : 0;
}

// Null for a unit outside a battle; route then skips both floor searches and goes straight to
// direct.
const stratum::implement_t* floor_of(const unit::unit_t& unit) {
    return unit.system() != nullptr ? unit.system()->floor_holder().layout() : nullptr;
}

// Areas are half-open, so x1 and y1 lie one past the last cell: cell (3, 5) becomes {3, 5, 4, 6}.
rect_t cell_rect(point_t cell) {
    return {cell.x, cell.y, cell.x + 1, cell.y + 1};
}

// The object flag of the unit's record, or a harmless condition.
bool harmless(const unit::unit_t& unit) {
    return object_flag(unit) || unit.has_harmless_condition();
}

// The unit's area stood at `cell` for a test; the destructor puts it back.
class trial_area_t {
public:
    // The trial moves the real unit, so its area is saved before the first move. Copying is
    // deleted because a copy's destructor would put the area back a second time, possibly after a
    // real step.
    explicit trial_area_t(unit::unit_t& unit) : unit_(unit), saved_(unit.area()) {}
    trial_area_t(const trial_area_t&) = delete;
    trial_area_t& operator=(const trial_area_t&) = delete;
    ~trial_area_t() { unit_.place(saved_, unit_.direction()); }
    // The cell is the top-left corner of a square with the unit's side: size 2 at (4, 7) covers
    // {4, 7, 6, 9}. The direction is kept.
    void at(point_t cell) {
        const std::int32_t size = unit_.size();
        unit_.place({cell.x, cell.y, cell.x + size, cell.y + size}, unit_.direction());
    }

private:
    unit::unit_t& unit_;
    unit::area_t saved_;
};

// Works out one step of the chase. The area, its corner and the floor are read once at
// construction, so an object must not be used again after the unit has moved. The methods share
// the convention that 0 means "try the next resort" and anything else ends the chase.
class chase_t {
public:
    chase_t(act::act_list_t& acts, unit::unit_t& u, std::int32_t mode, std::int32_t no_stay,
            std::int32_t no_direct, std::int32_t room, const rect_t& target)
        : acts_(acts),
          u_(u),
          mode_(mode),
          pmode_(placement_mode(mode)),
          no_stay_(no_stay),
          no_direct_(no_direct),
          room_(room),
          target_(target),
          area_(area_rect(u)),
          at_{area_.x0, area_.y0},
          floor_(floor_of(u)) {}

    // 1 stepped, -1 staying ranked first, 0 nothing taken.
    std::int32_t local(bool* blocked) {
        std::vector<chase_candidate_t> list;
        list.reserve(9);
        // Staying has to go in first: rank leaves index 0 out of the shuffle when no_stay is 0,
        // and the stable sort then keeps staying ahead of steps that tie with it.
        if (no_stay_ == 0) list.push_back(candidate(at_, -1));
        if (room_ != -1) {
            for (std::int32_t d = 0; d < 8; ++d) offer(list, d);
        } else {
            corridor_candidates(list, blocked);
        }
        // With fewer than two positions there is nothing to order, and skipping rank also saves a
        // draw from the AI engine.
        if (list.size() >= 2) rank(list);
        // The waypoint is dropped even when no step follows.
        unit_ai_get(u_).waypoint = -1;
        for (const chase_candidate_t& c : list) {
            // Reached once each better-ranked step has failed. The worse ones are not tried, and
            // the non-zero answer keeps chase from going on to route.
            if (c.dir == -1) return -1;
            if (can_step(u_, c.dir, pmode_) && step_unit(acts_, u_, mode_, 0, c.dir, false))
                return 1;
        }
        return 0;
    }

    // Tries three goals in turn: the first corridor cell on the way out of the room, the near end
    // of the corridor between mover and target, and the target itself. A goal that yields 0 hands
    // over to the next.
    std::int32_t route() {
        const grid_no own = stratum::grid_index(at_);
        // A target of several cells is represented by its top-left cell in both floor searches.
        const grid_no goal = stratum::grid_index({target_.x0, target_.y0});
        system_t* system = u_.system();
        if (floor_ == nullptr || system == nullptr) return direct();
        const std::vector<grid_no>& blocked = object_unit_cells(*system);
        // Only a mover that stands in a room and whose goal lies outside that room looks for a way
        // out.
        if (room_ != -1 && floor_->room_of(goal) != room_) {
            grid_no next = -1;
            // The first corridor cell on the route serves as the doorway. The mover's own cell is
            // passed over, since heading for it would gain nothing.
            for (const grid_no c : floor_->route(own, goal, blocked))
                if (c != own && is_corridor_cell(floor_, stratum::grid_from_index(c))) {
                    next = c;
                    break;
                }
            if (next != -1)
                if (const std::int32_t r = toward(next); r != 0) return r;
        }
        const stratum::corridor_span_t span = floor_->corridor_between(own, goal, blocked);
        if (span.found && span.first != nullptr) {
            // A span found in reverse is entered from its last cell, any other from its first.
            const grid_no next = span.reverse ? *span.last : *span.first;
            if (next != -1)
                if (const std::int32_t r = toward(next); r != 0) return r;
        }
        return direct();
    }

private:
    // Shifts the mover's whole area, so units larger than one cell are measured by their full
    // rectangle. Between single cells 3 apart in x and 2 in y, the Manhattan distance is 5 and the
    // Chebyshev distance 3; in a corridor both fields hold 5. Exposure starts at 0 and is filled
    // in by count_exposure.
    chase_candidate_t candidate(point_t cell, std::int32_t dir) const {
        const rect_t moved = moved_rect(area_, {cell.x - at_.x, cell.y - at_.y});
        const std::int32_t manhattan = rect_manhattan_distance(target_, moved);
        const std::int32_t chebyshev = room_ != -1 ? rect_distance(target_, moved) : manhattan;
        return {0, manhattan, chebyshev, cell.x, cell.y, dir};
    }

    // False means the area is not free there, which corridor_candidates takes as its cue to look
    // for a blocking unit.
    bool offer(std::vector<chase_candidate_t>& list, std::int32_t d) const {
        const point_t off = stratum::dir_offset(d);
        const point_t p{at_.x + off.x, at_.y + off.y};
        if (!area_free_at(u_, pmode_, p)) return false;
        list.push_back(candidate(p, d));
        return true;
    }

    // The four straight steps; with no_stay and no_direct, a step blocked
    // by a unit the basic attack can hit that way makes the chase report
    // blocked and keep only the steps that close in.
    void corridor_candidates(std::vector<chase_candidate_t>& list, bool* blocked) const {
        const info::skillinf_t attack = u_.basic_attack().skill;
        // The examination needs both flags at exactly 1 and a basic attack that has a skill. As
        // no_stay is then 1, the staying entry is not in the list that gets pruned below.
        const bool examine = no_stay_ == 1 && no_direct_ == 1 && static_cast<bool>(attack);
        bool noted = false;
        for (const std::int32_t d : {0, 2, 4, 6}) {
            // offer stands first in the test so that the remaining directions still join the list
            // after a blocking unit has been noted.
            if (offer(list, d) || !examine || noted) continue;
            const point_t off = stratum::dir_offset(d);
            const point_t p{at_.x + off.x, at_.y + off.y};
            // A step can also fail because of the terrain; then no unit is to blame and the
            // direction is passed over.
            if (!rect_passable(floor_, moved_rect(area_, off))) continue;
            for (const auto& [id, object] : u_.system()->units) {
                const auto v = std::dynamic_pointer_cast<unit::unit_t>(object);
                if (v == nullptr || v.get() == &u_) continue;
                const unit::area_t& a = v->area();
                // Only the mover's new top-left cell is tested against the other unit's half-open
                // area: with x0 = 4 and x1 = 6, columns 4 and 5 match and 6 does not.
                if (p.x < a.x0 || p.x >= a.x1 || p.y < a.y0 || p.y >= a.y1) continue;
                if (can_hit_with_basic_attack_towards(u_, *v, attack, d)) {
                    noted = true;
                    break;
                }
            }
        }
        if (!noted) return;
        const std::int32_t now = rect_manhattan_distance(target_, area_);
        // In a corridor the chebyshev field holds the Manhattan distance, so it compares directly
        // with now. With now = 4, a step to distance 3 stays while 4 and 5 go. The list may end up
        // empty, and local then answers 0.
        std::erase_if(list, [&](const chase_candidate_t& c) { return c.chebyshev >= now; });
        if (blocked != nullptr) *blocked = true;
    }

    // Exposure must be counted before sorting because it is one of the keys. Shuffling first and
    // sorting stably afterwards makes the order random among positions whose three keys are equal.
    void rank(std::vector<chase_candidate_t>& list) {
        count_exposure(list);
        const auto first_step = list.begin() + (no_stay_ == 0 ? 1 : 0);
        shuffle_forward(unit_ai_get(u_).ai_engine, first_step, list.end());
        // Any bit in the low byte of the flags puts exposure ahead of the Manhattan distance. Take
        // A with chebyshev 2, exposure 1, manhattan 2 and B with 2, 0, 4: such a unit ranks B
        // first, any other unit ranks A first.
        if ((u_.flags() & 0xFFu) != 0) {
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return std::tie(a.chebyshev, a.exposure, a.manhattan) <
                       std::tie(b.chebyshev, b.exposure, b.manhattan);
            });
        } else {
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return std::tie(a.chebyshev, a.manhattan, a.exposure) <
                       std::tie(b.chebyshev, b.manhattan, b.exposure);
            });
        }
    }

    void count_exposure(std::vector<chase_candidate_t>& list) {
        // Lives to the end of this method, so the unit is back on its own area before local takes
        // a step.
        trial_area_t trial(u_);
        for (const auto& [id, object] : u_.system()->units) {
            const auto v = std::dynamic_pointer_cast<unit::unit_t>(object);
            if (v == nullptr || v.get() == &u_ || harmless(*v)) continue;
            const info::skillinf_t& skill = v->basic_attack().skill;
            if (!skill) continue;
            // Bits 4 and 5 give the relation handed to can_target, and bit 0x40 goes to the
            // line-of-fire test: 0x60 gives relation 2 with the bit set.
            const std::uint8_t targeting = skill.flag_byte(8);
            if (!can_target(*v, u_, (targeting >> 4) & 3)) continue;
            // The attack area depends on the other unit, so it is built once for it and then
            // tested against each candidate.
            const cell_list_t cells = basic_attack_area(*v);
            for (chase_candidate_t& c : list) {
                // The mover has to be placed before the test, because area_rect below reads its
                // current area.
                trial.at({c.x, c.y});
                if (in_line_of_fire(*v, area_rect(u_), (targeting & 0x40) != 0, cells))
                    ++c.exposure;
            }
        }
    }

    std::int32_t toward(grid_no cell) {
        // On the goal cell already, the approach could rank staying first and answer 1, ending the
        // chase without a move. Answering 0 lets route try its next goal.
        if (cell == stratum::grid_index(at_)) return 0;
        return approach(acts_, u_, mode_, no_stay_, 0, cell_rect(stratum::grid_from_index(cell)));
    }

    std::int32_t direct() {
        // With no_direct set the last resort is withheld, so the chase can end with 0.
        return no_direct_ == 0 ? approach(acts_, u_, mode_, no_stay_, 0, target_) : 0;
    }

    act::act_list_t& acts_;
    unit::unit_t& u_;
    const std::int32_t mode_;
    const std::int32_t pmode_;
    const std::int32_t no_stay_;
    const std::int32_t no_direct_;
    const std::int32_t room_;
    const rect_t target_;
    // Must stay declared ahead of at_, whose initializer reads it; members are initialized in
    // declaration order.
    const rect_t area_;
    const point_t at_;
    const stratum::implement_t* floor_;
};

}  // namespace

std::int32_t chase(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t no_stay, std::int32_t no_direct, bool local, std::int32_t room,
                   const stratum::rect_t& target, bool* blocked) {
    // Cleared up front, so the flag is false on each path that does not note a blocking unit.
    if (blocked != nullptr) *blocked = false;
    chase_t run(acts, unit, mode, no_stay, no_direct, room, target);
    // local walks the battle's units without checking for null, so it needs a system; route does
    // its own check.
    if (local && unit.system() != nullptr)
        if (const std::int32_t r = run.local(blocked); r != 0) return r;
    return run.route();
}

bool flee_points(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                 const std::vector<float_point_t>& points) {
    // Leaves before the waypoint is cleared or the engine is drawn from.
    if (points.empty()) return false;
    const float_point_t c = stratum::grid_rect_center(area_rect(unit));
    const bool in_room = unit_room(unit) != -1;
    std::array<std::pair<std::int32_t, float>, 8> scores;
    for (std::int32_t d = 0; d < 8; ++d) {
        const point_t off = stratum::dir_offset(d);
        const float qx = c.x + static_cast<float>(off.x), qy = c.y + static_cast<float>(off.y);
        float best = 0.0f;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const float dx = std::fabs(qx - points[k].x), dy = std::fabs(qy - points[k].y);
            // An offset of 3 by 1 counts as 3 in a room and as 4 in a corridor.
            const float dist = in_room ? std::max(dx, dy) : dx + dy;
            // The first point sets the score and later ones only raise it
            // (a NaN score, from a first point without a cell, stays).
            if (k == 0 || dist > best) best = dist;
        }
        // The direction travels with its score because the shuffle and the sort move the entries.
        scores[static_cast<std::size_t>(d)] = {d, best};
    }
    ai_t& ai = unit_ai_get(unit);
    // The shuffle has to come before the stable sort, which keeps its random order among equal
    // scores.
    shuffle_forward(ai.ai_engine, scores.begin(), scores.end());
    std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) {
        return greater_nan_last(a.second, b.second);
    });
    ai.waypoint = -1;
    std::vector<step_choice_t> choices;
    choices.reserve(8);
    const point_t at{unit.area().x0, unit.area().y0};
    for (const auto& [d, score] : scores) choices.push_back(make_step_choice(at, d));
    return try_steps(acts, unit, mode, 0, choices, placement_mode(mode)) != 0;
}

// The threat's centre goes in first, so it is there even for a unit outside a battle. The loop
// then adds each unit, the threat a second time and the mover included. Repeated points are
// harmless because flee_points takes the largest distance, and the mover's own centre contributes
// at most 1 in a room or 2 in a corridor.
bool flee_from(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
               const unit::unit_t& threat) {
    std::vector<float_point_t> points;
    points.reserve(7);
    points.push_back(stratum::grid_rect_center(area_rect(threat)));
    if (unit.system() != nullptr)
        for (const auto& [id, object] : unit.system()->units)
            if (const auto* other = dynamic_cast<const unit::unit_t*>(object.get()))
                points.push_back(stratum::grid_rect_center(area_rect(*other)));
    return flee_points(acts, unit, mode, points);
}

// Answers 0 for an empty trail, with the waypoint left alone, 1 for a step taken and -1 when a
// trail exists but no step was possible.
std::int32_t wander_off_trail(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode) {
    const std::deque<std::int32_t>& trail = unit_log_get(unit).trail;
    if (trail.empty()) return 0;
    unit_ai_get(unit).waypoint = -1;
    std::vector<step_choice_t> choices = random_step_choices(unit);
    // A cell's rank is its index in the trail, and a cell not on the trail gets the trail's
    // length, the highest rank. With the trail 12, 13, 20, cell 7 ranks 3, cell 20 ranks 2 and
    // cell 12 ranks 0, so they are tried in the order 7, 20, 12.
    const auto place_in_trail = [&](const step_choice_t& c) {
        return static_cast<std::size_t>(std::find(trail.begin(), trail.end(), c.cell) -
                                        trail.begin());
    };
    // Stable, so the order from random_step_choices survives among cells that are all off the
    // trail.
    std::stable_sort(choices.begin(), choices.end(),
                     [&](const step_choice_t& a, const step_choice_t& b) {
                         return place_in_trail(a) > place_in_trail(b);
                     });
    return try_steps(acts, unit, mode, 0, choices, placement_mode(mode)) != 0 ? 1 : -1;
}

}  // namespace vessik::battle::logic
