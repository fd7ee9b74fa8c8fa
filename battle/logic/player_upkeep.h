// The player's upkeep when the player's turn passes: every controller is
// reset and both phase groups owe their round upkeep; the player's
// conditions advance and show, the floor's countdowns run, the party spends
// TP (or starves), the player regenerates or is drained, the HP change is
// applied, and the DP-bound companions drain the party's DP.
#pragma once

#include <cstdint>

#include "battle/acts/act_order.h"

namespace vessik::battle {
class system_t;
namespace unit {
class unit_t;
class player_unit_t;
}  // namespace unit
}  // namespace vessik::battle

namespace vessik::battle::logic {

// Passive kinds of the TP upkeep: TP cost (p1 the least cost, p2 the cost
// per count) and the hunger that blocks HP gains.
inline constexpr std::int32_t kTpCostPassive = 10;
inline constexpr std::int32_t kHungerPassive = 82;
// The voices of the TP running low and out.
inline constexpr std::int32_t kTpLowVoice = 33;
inline constexpr std::int32_t kTpOutVoice = 34;

// The player's turn pass: a fresh log stamp, every unit's controller reset,
// the player's upkeep unless its turn toggle is set (a hasted player's
// toggle flips back instead), both phase groups pending. The orders of the
// upkeep.
act::act_list_t pass_player_turn(system_t& system);

// The upkeep itself; nothing once the battle's result is recorded.
void player_round_upkeep(unit::player_unit_t& player, act::act_list_t& acts,
                         const unit::unit_t* partner);

// For each of the unit's TP-cost passives: cost = max(p1, cost + p2 x its
// count), saturated. Sets `visited`.
void add_unit_tp_cost(bool& visited, std::int32_t& cost, const unit::unit_t& unit);

// The voice of TP falling from `before` to `after`: 34 when it runs out,
// 33 when it falls to 10 or below from above 10, or to 20 or below from
// above 20; 0 for none.
std::int32_t tp_voice(std::int32_t before, std::int32_t after);

}  // namespace vessik::battle::logic
