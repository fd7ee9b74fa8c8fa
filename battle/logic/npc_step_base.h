// What the step of every computer unit starts from: the turn's act list and
// action slot, the unit with its step arguments and leader, the floor's
// layout, the unit's AI controller and how far it perceives. The enemy's
// and the valet's step objects build on it.
#pragma once

#include <memory>

#include "battle/acts/act_order.h"
#include "battle/ai/target_relations.h"
#include "battle/logic/npc_turn.h"
#include "battle/logic/turn_context.h"
#include "battle/system/system.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_controllers.h"
#include "dungeon/layout.h"

namespace vessik::battle::logic {

class npc_step_base_t {
protected:
    // Everything is borrowed from the caller and lives through the step.
    npc_step_base_t(act::act_list_t& acts, action_slot_t& slot,
                    const std::shared_ptr<unit::unit_t>& unit, const npc_step_args_t& args)
        : acts_(acts),
          slot_(slot),
          self_(unit),
          u_(*unit),
          args_(args),
          leader_(args.leader),
          floor_(unit->system() != nullptr ? unit->system()->floor_holder().layout() : nullptr),
          k_(unit_ai_get(*unit)),
          reach_(perception_reach(*unit)) {}

    act::act_list_t& acts_;
    action_slot_t& slot_;
    const std::shared_ptr<unit::unit_t>& self_;
    unit::unit_t& u_;
    const npc_step_args_t& args_;
    const std::shared_ptr<unit::unit_t>& leader_;
    // Null off a floor.
    const stratum::implement_t* floor_;
    ai_t& k_;
    const reach_t reach_;
};

}  // namespace vessik::battle::logic
