// Entry points of the computer units' turns: the AI skill choice, the
// valet's turn, and the chase, flight and trail walk movers. Callers run
// through them.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/actions/reserved_position.h"
#include "battle/acts/act_order.h"
#include "battle/logic/turn_context.h"
#include "dungeon/grid.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

struct npc_step_args_t;
class warpable_t;

// The AI's choice of a skill for one step of `user` (an enemy or a valet)
// and its use: the use's positive result, or 0 when no skill was used.
// `restricted` is the bounded flag of the user's perception reach, `guard`
// the reservation guard it releases just before the first use it tries
// (left in place when no use is tried), `forced_dir` a facing forced on
// the choice (-1 none), `skill_class` 2 or 3 (ai_choice.h), `warp` the
// warp record a valet's follow-up builds (null: the default record,
// unrestricted, no destination).
std::int32_t ai_try_skill(act::act_list_t& acts, action_slot_t& slot,
                          const std::shared_ptr<unit::unit_t>& user,
                          const std::shared_ptr<unit::unit_t>& leader, std::int32_t mode,
                          bool restricted, reserved_position_guard_t& guard,
                          std::int32_t forced_dir, std::int32_t skill_class,
                          warpable_t* warp = nullptr);

// A valet's decision for one step (valet_turn.cpp): keeping up with the
// unit it follows, a skill of the AI choice, repositioning away from
// enemies, or catching up. 0 nothing done, -1 moved (or chose to keep its
// place), above 0 the result of the skill use.
std::int32_t valet_turn(act::act_list_t& acts, action_slot_t& slot,
                        const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args);

// One step toward `target` (chase_flee.cpp): with `local`, the neighbouring
// positions ranked by distance and exposure to basic attacks (`no_stay` 0
// offers staying; in a corridor (`room` -1) only straight steps, and with
// `no_stay` and `no_direct` a unit in the way that the basic attack can hit
// sets `*blocked` and keeps only closing steps); then the floor's route out
// of the room and the corridor toward the target; then, unless
// `no_direct`, the greedy approach. 1 moved, -1 staying ranked first, else
// the route steps' result (1 moved or 0). `blocked` may be null.
std::int32_t chase(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
                   std::int32_t no_stay, std::int32_t no_direct, bool local, std::int32_t room,
                   const stratum::rect_t& target, bool* blocked);
// One step away from `threat` and every unit of the battle (flee_points).
bool flee_from(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode,
               const unit::unit_t& threat);
// One step to the neighbouring cell the unit left longest ago (cells not in
// its trail first): 0 the trail is empty, 1 moved, -1 no step taken.
std::int32_t wander_off_trail(act::act_list_t& acts, unit::unit_t& unit, std::int32_t mode);

}  // namespace vessik::battle::logic
