// The unit step, its direction rules and the step-choice loop.
#include "battle/logic/unit_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/settings_values.h"
#include "battle/acts/act_orders.h"
#include "battle/ai/target_distances.h"
#include "battle/ai/target_relations.h"
#include "battle/ai/targeting.h"
#include "battle/logic/logic_cells.h"
#include "battle/logic/logic_random.h"
#include "battle/system/system.h"
#include "battle/units/blocking_cells.h"
#include "battle/units/cell_search.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/spawn_cells.h"
#include "battle/units/unit_ai.h"
#include "data/records/dungeon_record.h"
#include "data/rules/config.h"
#include "data/rules/random_picks.h"
#include "data/save/data_store.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {
namespace {

using stratum::point_t;
using stratum::rect_t;

// These masks are tested against unit.flags(). The enemy mask covers a whole byte, so one test
// answers for every enemy side, whichever of its eight bits is set.
constexpr std::uint32_t kPartyFlag = 0x01;
constexpr std::uint32_t kCompanionFlag = 0x02;
constexpr std::uint32_t kEnemySideMask = 0xFF00;
// btConfig reals of the wandering passive: the chance that it acts, and the
// chance that an acting one loses the step.
constexpr std::int32_t kWanderChanceConfig = 32;
constexpr std::int32_t kWanderLossConfig = 33;
constexpr double kWanderDefault = 0.5;
// Serves both draws of the stagger rule: whether it acts at all, and which side it tries first.
constexpr double kStaggerChance = 0.5;
// A floor object of this record never halts the player's run.
constexpr std::int32_t kNoHaltObject = 0x3F6;
// Frames per second of the unit record's move time.
constexpr double kMoveFrameRate = 30.0;
// The dungeon record's engines of the step: the first decides whether a
// passive acts, the second how.
constexpr std::size_t kFirstStepStream = 7;
constexpr std::size_t kSecondStepStream = 8;

// Every draw from a dungeon engine marks the record changed first, so that
// the next save writes the advanced engine.
Xorshift::xorshift_t<32>& step_stream(std::size_t n) {
    return data::dungeon_instance().change().stream(n);
}

bool step_chance(std::size_t stream, double p) {
    return Xorshift::chance(step_stream(stream), p);
}

// The remainder keeps the sign of d in C++, so the second addition is needed for turns below zero:
// -1 % 8 is -1, plus 8 is 7. Going over the top, 8 becomes 0.
std::int32_t wrap8(std::int32_t d) {
    return ((d % 8) + 8) % 8;
}

bool in_dir_range(std::int32_t d) {
    return d >= 0 && d <= 7;
}

// Areas are half-open, so two that merely share an edge do not overlap: x from 3 to 4 and x from 4
// to 5 fail because 4 < 4 is false.
bool overlaps(const rect_t& a, const rect_t& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// A one-cell area {5, 5, 6, 6} becomes {4, 4, 7, 7}, which is the cell with its eight neighbours.
rect_t grown_by_one(const rect_t& r) {
    return {r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1};
}

point_t top_left(const rect_t& r) {
    return {r.x0, r.y0};
}

void stand_at(unit::unit_t& unit, const rect_t& area, std::int32_t facing) {
    unit.place({area.x0, area.y0, area.x1, area.y1}, facing);
}

// A floor without a layout answers -1, which avoid_threats reads as no room and then leaves the
// step alone.
std::int32_t room_at(const system_t& system, point_t cell) {
    const stratum::implement_t* layout = system.floor_holder().layout();
    return layout != nullptr ? layout->room_of(stratum::grid_index(cell)) : -1;
}

bool is_player_controlled(const unit::unit_t& unit) {
    return (unit.flags() & kPartyFlag) != 0;
}

// The wandering rule: the new direction, or the requested one; `lost` when
// the step is lost.
std::int32_t wander(unit::unit_t& unit, std::int32_t d, bool& lost) {
    // While the driver holds a plan, the player's unit keeps the planned direction. Returning
    // before the first draw also leaves both dungeon engines untouched.
    if (is_player_controlled(unit) && unit.system() != nullptr && unit.system()->driver_has_plan())
        return d;
    config_t& config = ::battle_config();
    if (!step_chance(kFirstStepStream, config.get_real(kWanderChanceConfig, kWanderDefault)))
        return d;
    // The loss is decided before a direction is drawn. With both chances at their default of 0.5,
    // half of the steps stay as requested, a quarter are lost and a quarter go on to the random
    // turn below.
    if (step_chance(kSecondStepStream, config.get_real(kWanderLossConfig, kWanderDefault))) {
        lost = true;
        return d;
    }
    const auto r = static_cast<std::int32_t>(uniform_below(step_stream(kSecondStepStream), 8));
    // One draw sets the starting direction and the loop walks on from it with wrap-around: r = 6
    // tests 6, 7, 0 and so on up to 5. The present facing is skipped, so the unit goes on along it
    // only if d already was that direction and nothing else is free.
    for (std::int32_t k = 0; k < 8; ++k) {
        const std::int32_t candidate = wrap8(r + k);
        if (candidate != unit.direction() && can_step(unit, candidate, 0)) return candidate;
    }
    return d;
}

// The stagger rule: a turn of 45 degrees to a random side, else the other.
std::int32_t stagger(unit::unit_t& unit, std::int32_t mode, std::int32_t avoid_stops,
                     std::int32_t d) {
    // Mode 1 is tested first, so a certain stagger makes no draw from the first engine. The draw
    // for the side below follows in both cases.
    if (mode != kStepModeStagger && !step_chance(kFirstStepStream, kStaggerChance)) return d;
    const std::int32_t h = step_chance(kSecondStepStream, kStaggerChance) ? -1 : 1;
    system_t* system = unit.system();
    std::shared_ptr<unit::player_unit_t> player =
        system != nullptr ? active_player(*system) : nullptr;
    // A companion may only stagger to a place that still touches the active player's area. Without
    // an active player the condition is dropped.
    const bool keep_adjacent = (unit.flags() & kCompanionFlag) != 0 && player != nullptr;
    const bool avoid = avoid_stops == 1 && system != nullptr && has_stop_cells(*system);
    const rect_t area = area_rect(unit);
    // The drawn side comes first, then its mirror: d = 0 with h = -1 tries 7, then 1. If neither
    // passes the tests, the requested direction is kept.
    for (const std::int32_t m : {wrap8(d + h), wrap8(d - h)}) {
        const rect_t moved = moved_rect(area, stratum::dir_offset(m));
        if (!can_step(unit, m, 0)) continue;
        if (keep_adjacent && !rects_adjacent(moved, area_rect(*player))) continue;
        if (avoid && rect_has_stop(*system, moved)) continue;
        return m;
    }
    return d;
}

// The threat-avoidance rule: a computer enemy turns 45, then 90 degrees
// away from a destination an enemy's basic attack reaches, never ending
// farther from the reference cell than the requested destination.
std::int32_t avoid_threats(unit::unit_t& unit, std::int32_t d) {
    system_t* system = unit.system();
    if (system == nullptr) return d;
    const rect_t before = area_rect(unit);
    const std::int32_t facing = unit.direction();
    const std::int32_t unit_room = room_at(*system, top_left(before));
    if (unit_room == -1) return d;
    const rect_t destination = moved_rect(before, stratum::dir_offset(d));
    std::shared_ptr<unit::player_unit_t> player = active_player(*system);
    const std::int32_t player_room =
        player != nullptr ? room_at(*system, top_left(area_rect(*player))) : -1;
    const threat_list_t threats =
        collect_threats(destination, player.get(), player_room, *system, unit_room);

    std::int32_t chosen = d;
    bool found = false;
    // With an active player the reference cell is the player's for each entry. Without one each
    // threat supplies its own, so a later entry can admit a turn that an earlier one ruled out by
    // distance.
    for (const threat_t& entry : threats) {
        if (found) break;
        if (!threatened_at(unit, threats, top_left(destination))) continue;
        const point_t ref = top_left(area_rect(player != nullptr ? *player : *entry.unit));
        // The requested destination sets the cap: if it lies 2 from the reference cell, a turned
        // destination at 2 is still accepted and one at 3 is dropped.
        const std::int32_t limit = point_rect_distance(ref, destination);
        // k counts turns of 45 degrees, and both sides of the smaller turn are tried before the
        // larger: for d = 0 first 1 and 7, then 2 and 6.
        for (std::int32_t k = 1; k <= 2 && !found; ++k) {
            std::vector<std::int32_t> collected;
            for (const std::int32_t j : {1, -1}) {
                // A direction outside 0 to 7 has no neighbours to turn to, so e becomes -1 and q
                // is the area the unit started from.
                const std::int32_t e = in_dir_range(d) ? wrap8(d + j * k) : -1;
                const rect_t q = moved_rect(before, stratum::dir_offset(e));
                if (point_rect_distance(ref, q) <= limit &&
                    can_place(*system, top_left(q), unit.current_record().id(), unit.size(),
                              unit.current_record().kind(), /*keep_exits=*/true,
                              /*ignore_id=*/0) &&
                    !threatened_at(unit, threats, top_left(q)))
                    collected.push_back(e);
            }
            if (collected.empty()) continue;
            // A draw is made only when both sides qualify; it then decides whether the two swap. A
            // single survivor is taken without advancing the AI engine.
            if (collected.size() >= 2) {
                engine64_t& engine = unit_ai_get(unit).ai_engine;
                for (std::size_t i = 1; i < collected.size(); ++i) {
                    const auto j = static_cast<std::size_t>(
                        Xorshift::pick(engine, 0, static_cast<std::int32_t>(i)));
                    std::swap(collected[i], collected[j]);
                }
            }
            chosen = collected.front();
            found = true;
        }
    }
    // threatened_at leaves the unit on the last cell it probed. step_unit moves the unit from its
    // current area, so without this the step would start from the wrong cell.
    stand_at(unit, before, facing);
    return chosen;
}

// Whatever beside the new area halts the player's run; remembers the enemy
// that did.
bool halts_player(system_t& system, const unit::unit_t& unit) {
    // Shared by all calls and kept from one step to the next. The weak pointer lets the remembered
    // enemy be destroyed as usual; lock() then gives null and the full scan runs.
    static std::weak_ptr<unit::unit_t> remembered;
    const rect_t grown = grown_by_one(area_rect(unit));
    const point_t cell = top_left(area_rect(unit));
    const bool object_halts = system.lowers.any_in_rect_if(grown, [&](const unit::lower_t& lower) {
        if (lower.current_record().id() == kNoHaltObject) return false;
        if (const auto* trap = dynamic_cast<const unit::ltrap_t*>(&lower); trap && trap->ext)
            return false;
        // The distance runs from the unit's top-left cell, which is stricter than the grown area
        // for larger units. For a 2 by 2 unit at (5, 5) the object at (7, 5) lies inside the grown
        // area but is 2 away, so it does not halt the run.
        return cell_chebyshev({lower.cell().x, lower.cell().y}, cell) <= 1;
    });
    if (object_halts) return true;
    // The enemy that halted the run last time is tried first, which spares the scan while it still
    // qualifies. If it fails here, the loop passes over it instead of testing it again.
    const std::shared_ptr<unit::unit_t> last = remembered.lock();
    if (last && halts_run(grown, cell, *last)) return true;
    for (const auto& [id, object] : system.units) {
        auto other = std::dynamic_pointer_cast<unit::unit_t>(object);
        if (!other || (other->flags() & kEnemySideMask) == 0 || other == last) continue;
        if (halts_run(grown, cell, *other)) {
            remembered = other;
            return true;
        }
    }
    // Reached only when neither an object nor an enemy halts the run. A halt by an object returns
    // earlier and keeps the remembered enemy.
    remembered.reset();
    return false;
}

}  // namespace

step_choice_t make_step_choice(point_t cell, std::int32_t direction) {
    const point_t offset = direction == -1 ? point_t{0, 0} : stratum::dir_offset(direction);
    step_choice_t choice;
    choice.dir = direction;
    choice.x = cell.x + offset.x;
    choice.y = cell.y + offset.y;
    choice.cell = stratum::grid_index({choice.x, choice.y});
    return choice;
}

bool step_unit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
               std::int32_t avoid_stops, std::int32_t direction, bool raw) {
    std::int32_t d = direction;
    // The branches are chained, so at most one rule bends a step, in the order wandering,
    // staggering, threat avoidance. A unit whose wandering rule ran is not staggered as well, even
    // if that rule kept the direction.
    if (unit.has_passive(kWanderPassive) && !raw) {
        bool lost = false;
        d = wander(unit, d, lost);
        // A lost step changes neither area nor facing, yet it answers true, so try_steps counts it
        // as taken and tries no further choice.
        if (lost) return true;
    } else if (unit.has_passive(kStaggerPassive) && mode != kStepModeSteady) {
        d = stagger(unit, mode, avoid_stops, d);
    } else if ((unit.flags() & kEnemySideMask) != 0 && avoid_stops == 0 &&
               unit.has_passive(kThreatAvoidPassive) &&
               dynamic_cast<unit::npc_unit_t*>(&unit) != nullptr) {
        d = avoid_threats(unit, d);
    }

    // The unit stands on its new area from here on; the order only describes the move for
    // playback. This has to come before the code below, because halts_player and the order's to_x
    // and to_y read the new area.
    stand_at(unit, moved_rect(area_rect(unit), stratum::dir_offset(d)), d);

    auto order = std::make_shared<act::move_t>();
    const bool player_unit = is_player_controlled(unit);
    bool halt = false;
    std::int32_t kind = 0;
    system_t* system = unit.system();
    if (player_unit) {
        if (settings_values().BtlSkipEnable == 0 && system != nullptr)
            halt = halts_player(*system, unit);
        // A plan overrides the halt after halts_player has run, so the remembered enemy is kept up
        // to date even during planned moves.
        if (system != nullptr && system->driver_has_plan()) {
            halt = false;
            kind = 2;
        }
        order->follow = unit.id();
    } else {
        kind = mode != 0 ? 1 : 0;
    }
    order->unit = unit.id();
    order->to_x = unit.area().x0;
    order->to_y = unit.area().y0;
    order->facing = d;
    const std::int32_t frames = unit.current_record().move_time();
    // The record counts frames: 15 frames make 0.5 seconds. A count of 0 gives NaN, which equals
    // nothing, not even itself, so a reader has to test for it with std::isnan.
    order->step_time =
        frames != 0 ? frames / kMoveFrameRate : std::numeric_limits<double>::quiet_NaN();
    order->lead = (unit.flags() & kPartyFlag) != 0;
    order->flag2 = (unit.flags() & kCompanionFlag) != 0;
    order->block_skip = halt;
    order->speed = kind;
    acts.push_back(std::move(order));
    return true;
}

std::vector<step_choice_t> random_step_choices(unit::unit_t& unit) {
    std::vector<step_choice_t> choices;
    choices.reserve(8);
    const point_t cell{unit.area().x0, unit.area().y0};
    for (std::int32_t d = 0; d < 8; ++d) choices.push_back(make_step_choice(cell, d));
    engine64_t& engine = unit_ai_get(unit).ai_engine;
    // The choices start in direction order and seven picks shuffle them, one for each i from 1 to
    // 7. The pick is made even when it gives j = i and nothing is swapped.
    for (std::int32_t i = 1; i < 8; ++i) {
        const std::int32_t j = Xorshift::pick(engine, 0, i);
        if (j != i) std::swap(choices[i], choices[j]);
    }
    return choices;
}

std::int32_t try_steps(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                       std::int32_t avoid_stops, const std::vector<step_choice_t>& choices,
                       std::int32_t can_step_mode) {
    for (const step_choice_t& choice : choices) {
        // Tested before can_step, so choices behind a stay are not reached: with directions 3, -1,
        // 5 and 3 blocked, the answer is -1 and 5 is not tried.
        if (choice.dir == -1) return -1;
        // can_step judges the requested direction; a passive inside step_unit may still send the
        // unit elsewhere.
        if (can_step(unit, choice.dir, can_step_mode) &&
            step_unit(acts, unit, mode, avoid_stops, choice.dir, false))
            return 1;
    }
    return 0;
}

bool try_steps_any(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t avoid_stops, const std::vector<step_choice_t>& choices) {
    return try_steps(acts, unit, mode, avoid_stops, choices, mode == kStepModeSteady ? 3 : 0) != 0;
}

threat_list_t collect_threats(const rect_t& destination, unit::unit_t* player,
                              std::int32_t player_room, system_t& system, std::int32_t unit_room) {
    threat_list_t threats;
    const auto consider = [&](const std::shared_ptr<unit::unit_t>& other) {
        const point_t corner{other->area().x0, other->area().y0};
        if (area_cell_distance(destination, corner) > 4) return;
        // With a player given, the same room is compared for every unit, so this test passes all
        // of them or none. Without one it sorts the units by the room of their own top-left cell.
        const std::int32_t compared = player != nullptr ? player_room : room_at(system, corner);
        if (compared != unit_room) return;
        const info::skillinf_t& skill = other->basic_attack().skill;
        if (!skill) return;
        threats.push_back({skill, other});
    };
    // threat_t shares ownership, so the raw pointer is first turned into an owning one. If no
    // shared pointer owns the player, the lock is empty and this entry is left out.
    if (player != nullptr)
        if (auto first = std::dynamic_pointer_cast<unit::unit_t>(player->weak_from_this().lock()))
            consider(first);
    for (const auto& [id, object] : system.units)
        if (auto other = std::dynamic_pointer_cast<unit::unit_t>(object)) consider(other);
    return threats;
}

bool threatened_at(unit::unit_t& mover, const threat_list_t& threats, point_t cell) {
    const std::int32_t size = mover.size();
    // The hit test takes the unit itself and not a cell, so the unit has to be put there for real.
    // A unit of size 2 probed at (5, 5) gets the area {5, 5, 7, 7} and keeps its facing.
    mover.place({cell.x, cell.y, cell.x + size, cell.y + size}, mover.direction());
    for (const threat_t& entry : threats)
        if (can_be_hit_with_basic_attack(mover, *entry.unit, entry.skill)) return true;
    return false;
}

bool halts_run(const rect_t& grown, point_t cell, const unit::unit_t& other) {
    // hp is a real number, so a unit left with 0.5 counts as down and does not stop the run.
    return other.hp() >= 1.0 && overlaps(area_rect(other), grown) && !is_meddling(other) &&
           point_rect_distance(cell, area_rect(other)) <= 1;
}

}  // namespace vessik::battle::logic
