// One grid step of a battle unit: the move itself with its presentation
// order, the three passives that may bend or cancel it (wandering,
// staggering, keeping out of reach of enemies' basic attacks), the halt of
// the player's run beside something worth stopping for, and the step
// choices the movers try in turn. The step does not test its destination:
// callers test the requested direction with can_step first. Main thread
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_order.h"
#include "data/records/skill_record.h"
#include "dungeon/grid.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
}
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Passive kinds that change a step.
inline constexpr std::int32_t kWanderPassive = 26;
inline constexpr std::int32_t kStaggerPassive = 43;
inline constexpr std::int32_t kThreatAvoidPassive = 166;

// The turn modes the callers pass down: 0 the player's command or an
// ordinary computer step, 1 a step whose stagger is certain, 2 a step
// without stagger (its free-cell tests also let units pass, mode 3).
inline constexpr std::int32_t kStepModePlain = 0;
inline constexpr std::int32_t kStepModeStagger = 1;
inline constexpr std::int32_t kStepModeSteady = 2;

// One candidate step: its direction (-1 = stay), the top-left cell of the
// unit's area after it, and that cell's grid number (-1 off the grid).
struct step_choice_t {
    std::int32_t dir = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    stratum::grid_no cell = -1;
    bool operator==(const step_choice_t&) const = default;
};

// `cell` moved by the offset of `direction` (-1 and every value outside 0 to
// 7 move by nothing).
step_choice_t make_step_choice(stratum::point_t cell, std::int32_t direction);

// Steps the unit one cell in `direction` (a direction outside 0 to 7 moves by
// the zero offset) and appends its move order; the unit's passives may turn
// the step first, unless `raw`, or lose it (no move, no order). Always true.
// `avoid_stops` 1 keeps a stagger off the floor's stop cells.
bool step_unit(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
               std::int32_t avoid_stops, std::int32_t direction, bool raw);

// The eight steps around the unit's top-left cell, shuffled (Fisher-Yates
// from the second element, each index drawn from 0..i) with its AI
// controller's engine.
std::vector<step_choice_t> random_step_choices(unit::unit_t& unit);

// Takes the first choice the unit may step to (can_step with
// `can_step_mode`): 1. A stay choice met first ends the walk with -1. 0 when
// no choice could be taken.
std::int32_t try_steps(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                       std::int32_t avoid_stops, const std::vector<step_choice_t>& choices,
                       std::int32_t can_step_mode);
// try_steps with can_step mode 3 for turn mode 2, else 0; staying counts as a
// step taken.
bool try_steps_any(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t avoid_stops, const std::vector<step_choice_t>& choices);

// A unit whose basic attack may reach a step's destination.
struct threat_t {
    info::skillinf_t skill;
    std::shared_ptr<unit::unit_t> unit;
};
using threat_list_t = std::vector<threat_t>;

// The units with a basic-attack skill within 4 cells of `destination` and in
// the moving unit's room `unit_room` (compared with `player_room` when a
// player is given, else with each unit's own room): the player first when
// given, then every unit of the battle in id order (the player again too).
threat_list_t collect_threats(const stratum::rect_t& destination, unit::unit_t* player,
                              std::int32_t player_room, system_t& system, std::int32_t unit_room);
// Moves the unit's area so that its top-left cell is `cell` (the caller puts
// it back) and answers whether some threat's basic attack can hit it there.
bool threatened_at(unit::unit_t& mover, const threat_list_t& threats, stratum::point_t cell);
// Whether `other` stops a run of the player's unit that ends with its area's
// top-left at `cell`: alive, overlapping the grown destination `grown`, not
// meddling, and at most one cell from `cell`.
bool halts_run(const stratum::rect_t& grown, stratum::point_t cell, const unit::unit_t& other);

}  // namespace vessik::battle::logic
