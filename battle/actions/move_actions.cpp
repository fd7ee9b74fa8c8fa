// The walk, dash and swap actions (see the header).
#include "battle/actions/move_actions.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "battle/actions/hug_follow.h"
#include "battle/acts/act_action.h"
#include "battle/acts/act_helpers.h"
#include "battle/acts/act_suborders.h"
#include "battle/ai/ai_evaluation.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_log.h"
#include "battle/logic/logic_upkeep_entries.h"
#include "battle/resolver/action_services.h"
#include "battle/units/cell_search.h"
#include "battle/units/object_names.h"
#include "battle/units/path_log.h"
#include "battle/units/registry_visits.h"
#include "battle/units/unit_object.h"
#include "data/records/text_table.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr std::uint32_t kPartyFlag = 0x01;
constexpr std::int32_t kHeldBackText = 223;
constexpr std::int32_t kSwapPossible = 0;
constexpr std::int32_t kSwapImpossible = 2;
// Where a swap's placement test puts both units while it asks.
constexpr point_t kOffGrid{-100, -100};

// The low corner of the area stands for the whole unit, so comparing two units by this cell says
// nothing about the rest of a larger one.
point_t cell_of(const unit::unit_t& unit) {
    return {unit.area().x0, unit.area().y0};
}

point_t plus(point_t a, point_t b) {
    return {a.x + b.x, a.y + b.y};
}

// A diagonal step counts as one, like a straight one: from (2,2) to (5,5) the distance is 3, so
// along a single direction this equals the number of steps taken.
std::int32_t chebyshev(point_t a, point_t b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Size and facing are kept: a unit on (5,5,7,7) put on (4,5) gets the area (4,5,6,7). Whether the
// cell is free is for the caller to test first.
void put(unit::unit_t& mover, point_t cell) {
    const unit::area_t& a = mover.area();
    mover.place({cell.x, cell.y, cell.x + (a.x1 - a.x0), cell.y + (a.y1 - a.y0)},
                mover.direction());
}

// The upper bounds are exclusive, so an empty rectangle holds no cell.
bool in_rect(point_t cell, const rect_t& r) {
    return cell.x >= r.x0 && cell.x < r.x1 && cell.y >= r.y0 && cell.y < r.y1;
}

std::int32_t stand_mode(const unit::unit_t& unit) {
    return (unit.flags() & kPartyFlag) != 0 ? kBlockPlayer : kBlockUnits;
}

// A user holding a unit while free itself cannot move: it says so.
bool held_back(action_t& action) {
    const unit::unit_t& user = *action.user->unit;
    if (user.hug_state() != -1) return false;
    // Without an act there is nowhere to log the line, but the user is still reported as held
    // back.
    if (action.act != nullptr) {
        data::text_builder_t line = data::text_table().plain(kHeldBackText);
        unit::append_colored_name(line, user);
        line.set_text(data::kSlotSkill, data::text_table().get(1, action.effect.id()), L"[ff80ff]");
        push_show_log<3>(*action.act, line.to_text());
    }
    return true;
}

// The cell is read at the time of the call, so the unit must already stand on its new place.
std::unique_ptr<act::dash_actor_t> dash_actor(const unit::unit_t& unit, std::int32_t facing,
                                              bool follow) {
    auto actor = std::make_unique<act::dash_actor_t>();
    actor->unit = unit.id();
    actor->facing = facing;
    actor->cell = cell_of(unit);
    actor->follow = follow;
    actor->target = unit.id();
    return actor;
}

// Puts every saved unit back on its saved cell when it goes, whether the
// walk returned or left by an exception.
class restore_positions_t {
public:
    std::map<std::shared_ptr<unit::unit_t>, point_t> saved;
    restore_positions_t() = default;
    restore_positions_t(const restore_positions_t&) = delete;
    restore_positions_t& operator=(const restore_positions_t&) = delete;
    ~restore_positions_t() { restore(); }
    // Units already on their saved cell are skipped, so calling this early and again from the
    // destructor does no harm.
    void restore() {
        for (const auto& [unit, cell] : saved)
            if (cell_of(*unit) != cell) put(*unit, cell);
    }
};

// The living registered unit whose area holds the cell.
std::shared_ptr<unit::unit_t> unit_alive_at(system_t& system, point_t cell) {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    collect_live_units(system, units);
    // A unit with less than 1 HP counts as down, so 0.5 HP does not make it a partner for a trade
    // of cells.
    for (const auto& unit : units)
        if (in_rect(cell, area_rect(*unit)) && unit->hp() >= 1.0) return unit;
    return nullptr;
}

// Unlike unit_alive_at, this sets no HP condition of its own on the units it looks through.
bool registered_unit_on(system_t& system, point_t cell) {
    std::vector<unit::unit_t*> units;
    collect_live_units(system, units);
    return std::any_of(units.begin(), units.end(), [cell](const unit::unit_t* unit) {
        return in_rect(cell, area_rect(*unit));
    });
}

// One axis of a swap: the user's and the target's new coordinate.
std::pair<std::int32_t, std::int32_t> swap_axis(std::int32_t u0, std::int32_t t0, std::int32_t t1) {
    // A target one cell wide on this axis simply trades coordinates with the user.
    if (t1 - t0 == 1) return {t0, u0};
    // The user jumps to the target's far edge and the target closes up to the user's old
    // coordinate: user 4 and target 5 to 7 (end exclusive) give user 6 and target 4, which then
    // covers 4 and 5.
    if (u0 < t0) return {t1 - 1, u0};
    // From the high side the user takes the target's low edge and the target shifts up by one:
    // user 7 and target 5 to 7 give user 5 and target 6, which then covers 6 and 7.
    if (u0 > t1 - 1) return {t0, t0 + 1};
    // The user lies within the target's span on this axis, so neither coordinate changes and the
    // swap happens on the other axis.
    return {u0, t0};
}

}  // namespace

// Works out the walk twice: first on paper with the user's own blocking mode, then as a trial that
// really moves units so that they can trade cells. The trial's end is taken only when it lies
// farther from the start. A count of zero or less runs neither loop and leaves no plan.
bool walk_t::global_before_compute(target_list_t& /*targets*/) {
    unit::unit_t& u = *user->unit;
    if (system == nullptr || held_back(*this)) return false;
    const point_t start = cell_of(u);
    const point_t d = stratum::dir_offset(u.direction());
    const std::int32_t n = effect.param(0);

    point_t planned = start;
    for (std::int32_t i = 0; i < n; ++i) {
        const point_t next = plus(planned, d);
        if (!area_free_at(u, stand_mode(u), next)) break;
        planned = next;
    }
    // The blocking mode may let the walker pass through units, but the walk must not end on one,
    // so the end backs up until its cell is clear or the start is reached.
    while (planned != start && registered_unit_on(*system, planned))
        planned = {planned.x - d.x, planned.y - d.y};

    // The party's units may lend their cells; the walker itself is saved
    // too, so that no unit, of any side, is left where the trial put it.
    restore_positions_t positions;
    for (const auto& [id, object] : system->units)
        if (auto unit = std::dynamic_pointer_cast<unit::unit_t>(object);
            unit && ((unit->flags() & 0xFFu) != 0 || unit.get() == &u))
            positions.saved.emplace(unit, cell_of(*unit));

    for (std::int32_t i = 0; i < n; ++i) {
        const point_t next = plus(cell_of(u), d);
        if (area_free_at(u, kBlockAllUnits, next)) {
            put(u, next);
            continue;
        }
        // Something blocks the next cell. Without a living unit there the trial ends; otherwise
        // that unit is put on the walker's cell and the test is repeated. With the walker on x 2
        // and the unit on 3, they end up on 3 and 2, and the walk goes on from 3.
        const std::shared_ptr<unit::unit_t> ally = unit_alive_at(*system, next);
        if (!ally) break;
        const point_t ally_cell = cell_of(*ally);
        put(*ally, cell_of(u));
        if (area_free_at(u, kBlockAllUnits, next)) {
            put(u, next);
            continue;
        }
        // The cell stays blocked even without that unit, so the trade is undone before the trial
        // ends.
        put(*ally, ally_cell);
        break;
    }

    std::map<std::uint32_t, point_t> displaced;
    // On a tie the first result stands and the displaced map stays empty. The new cells have to be
    // collected before restore() below, which moves the saved units back.
    if (chebyshev(planned, start) < chebyshev(cell_of(u), start)) {
        planned = cell_of(u);
        for (const auto& [unit, cell] : positions.saved)
            if (cell_of(*unit) != cell && (unit->flags() & kPartyFlag) == 0)
                displaced.emplace(unit->id(), cell_of(*unit));
    }
    positions.restore();

    if (planned == start) return false;
    user->plan =
        std::make_unique<plan_t>(plan_t{chebyshev(planned, start), 1, start, std::move(displaced)});
    return true;
}

// The answer tells whether there are targets, not whether the user moved, so a dash that is held
// back or blocked at once answers the same as a full one.
bool dash_t::global_before_compute(target_list_t& targets) {
    unit::unit_t& u = *user->unit;
    if (system == nullptr || act == nullptr || held_back(*this)) return !targets.empty();
    const point_t start = cell_of(u);
    const std::int32_t facing = u.direction();
    const point_t d = stratum::dir_offset(facing);
    const std::int32_t n = effect.param(0);
    // A count of -2 with facing (1,0) gives the step (-1,0) and two steps: the user goes from x 5
    // to x 3 and still faces (1,0).
    const point_t step = n < 0 ? point_t{-d.x, -d.y} : d;
    const std::int32_t count = std::abs(n);

    const std::shared_ptr<path_log_t> path = system->path_log.lock();
    const std::int32_t width = u.area().x1 - u.area().x0;
    const std::int32_t height = u.area().y1 - u.area().y0;
    point_t current = start;
    for (std::int32_t i = 0; i < count; ++i) {
        const point_t next = plus(current, step);
        // Only the low corner is tested against the stop rectangle. The user itself stays on its
        // start cell during the loop and is placed once, after the last free step.
        if (in_rect(next, act->stop_rect) || !area_free_at(u, stand_mode(u), next)) break;
        current = next;
        if (path) path->push_back({{next.x, next.y, next.x + width, next.y + height}, 0});
    }
    const bool party = (u.flags() & kPartyFlag) != 0;
    if (current != start) {
        put(u, current);
        act->user.home = area_rect(u);
        if (effect.param(1) != 0) push_sub_order(*act, dash_actor(u, facing, party));
        follow_hug_in_act(*act, u);
    }
    if (!party) return !targets.empty();

    // Units the dash came to stand on step back along its way.
    std::vector<unit::unit_t*> units;
    collect_live_units(*system, units);
    std::vector<unit::unit_t*> moved;
    // Stepping back ignores other units and can create a new overlap, so the scan starts over
    // after each move. After a dash towards higher x, a unit sharing x 5 goes to 4; if another
    // stands there, one of those two goes on to 3. Units whose floor behind them is blocked stay
    // where they are.
    for (bool again = true; again;) {
        again = false;
        for (unit::unit_t* x : units) {
            if (x == &u) continue;
            const point_t at = cell_of(*x);
            const bool overlapping =
                at == cell_of(u) ||
                std::any_of(units.begin(), units.end(), [x, at](const unit::unit_t* other) {
                    return other != x && cell_of(*other) == at;
                });
            if (!overlapping) continue;
            const point_t back{at.x - step.x, at.y - step.y};
            if (!area_free_at(*x, kBlockFloorOnly, back)) continue;
            const act::subject_t* subject = nullptr;
            for (const act::subject_t& s : act->subjects)
                if (s.id == x->id()) subject = &s;
            const auto [entry, added] =
                act->co_movers.try_emplace(static_cast<std::int32_t>(x->id()), *x);
            // The starting cell is noted only on the first move and before the unit is placed,
            // while home below is rewritten on each move and ends as the final area.
            if (added)
                entry->second.cell = x->id() == act->user.id ? act->user.cell
                                     : subject != nullptr    ? subject->cell
                                                             : area_rect(*x);
            put(*x, back);
            entry->second.home = area_rect(*x);
            if (std::find(moved.begin(), moved.end(), x) == moved.end()) moved.push_back(x);
            again = true;
            break;
        }
    }
    // Sent after all overlaps are settled, so a unit that stepped back several times gets one
    // order, with its final cell.
    for (const unit::unit_t* x : moved) push_sub_order(*act, dash_actor(*x, x->direction(), false));
    return !targets.empty();
}

bool swap_t::allowed(const unit::unit_t& user, const unit::unit_t& target) {
    // The user must be one cell large because swap_axis gives it a single coordinate per axis and
    // assumes no width.
    return &user != &target && !target.has_record_flag() && user.hug_state() != -1 &&
           target.hug_state() != -1 && rects_adjacent(area_rect(user), area_rect(target)) &&
           user.current_record().size() == 1;
}

swap_plan_t swap_t::plan(unit::unit_t& user, unit::unit_t& target) {
    const unit::area_t u = user.area(), t = target.area();
    const auto [ux, tx] = swap_axis(u.x0, t.x0, t.x1);
    const auto [uy, ty] = swap_axis(u.y0, t.y0, t.y1);
    swap_plan_t result{{tx, ty}, {ux, uy}, false};
    system_t* system = user.system();
    if (system == nullptr) return result;
    // Both units leave the grid so that neither blocks the other's new place in the test. The
    // areas were copied above because these calls overwrite them, and the copies put both units
    // back afterwards.
    put(user, kOffGrid);
    put(target, kOffGrid);
    result.placeable = can_place(*system, result.user_cell, user.current_record().id(), user.size(),
                                 1, false, 0) &&
                       can_place(*system, result.target_cell, target.current_record().id(),
                                 target.size(), 1, false, 0);
    user.place(u, user.direction());
    target.place(t, target.direction());
    return result;
}

bool swap_t::apply(act::subject_t& subject, participant_t& target) {
    unit::unit_t& u = *user->unit;
    unit::unit_t& t = *target.unit;
    if (!allowed(u, t) || target.shielded) return false;
    const swap_plan_t cells = plan(u, t);
    if (!cells.placeable) return false;
    std::int32_t facing = u.direction();
    // The direction to the target has to be taken before either unit moves, since the centres
    // change with the swap. A nonzero parameter keeps the user's present facing.
    if (effect.param(0) == 0) {
        const stratum::float_point_t from = stratum::grid_rect_center(area_rect(u));
        const stratum::float_point_t to = stratum::grid_rect_center(area_rect(t));
        facing = act::dir8_from_vector(to.x - from.x, to.y - from.y);
    }
    if (cells.user_cell != cell_of(u)) {
        put(u, cells.user_cell);
        u.place(u.area(), facing);
        if (act != nullptr) {
            act->user.user_dir = facing;
            act->user.home = area_rect(u);
            act->user_moved = true;
            if (effect.param(1) != 0)
                push_sub_order(*act, dash_actor(u, facing, (u.flags() & kPartyFlag) != 0));
            follow_hug_in_act(*act, u);
        }
    }
    if (cells.target_cell != cell_of(t)) {
        // The hold is reported as released while the target still stands on its old cell.
        if (const std::shared_ptr<unit::unit_t> holder = t.hugged_by(); holder && act != nullptr)
            report_hold_release_so(*act, *holder);
        put(t, cells.target_cell);
        // Adding 4 of 8 directions gives the opposite one: 2 becomes 6, and 6 becomes 2.
        t.place(t.area(), (facing + 4) % 8);
        subject.result = t.direction();
        subject.home = area_rect(t);
    }
    return true;
}

std::int32_t swap_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                           const info::skillinf_t& /*effect*/, std::int32_t /*prior*/) {
    // The order matters: plan() shifts both units for its test, so it runs only for a pair that
    // passed allowed(). Both are back on their areas when the verdict is returned.
    return swap_t::allowed(user, candidate) && swap_t::plan(user, candidate).placeable
               ? kSwapPossible
               : kSwapImpossible;
}

}  // namespace vessik::battle::logic
