// The step of a computer-controlled unit (see the header). Least body:
// the enemies' and valets' decisions are not built yet, so no unit does
// anything in its step.
#include "battle/npc_turn.h"

namespace vessik::battle::logic {

std::int32_t npc_turn(act::act_list_t& /*acts*/, action_slot_t& /*slot*/,
                      const std::shared_ptr<unit::unit_t>& /*unit*/,
                      const npc_step_args_t& /*args*/) {
    return kStepNothing;
}

}  // namespace vessik::battle::logic
