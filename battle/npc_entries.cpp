// The least bodies of the computer units' later entry points.
#include "battle/npc_entries.h"

#include "battle/npc_turn.h"
#include "battle/unit_object.h"

namespace vessik::battle::logic {

std::int32_t ai_try_skill(act::act_list_t& /*acts*/, action_slot_t& /*slot*/,
                          const std::shared_ptr<unit::unit_t>& /*user*/,
                          const std::shared_ptr<unit::unit_t>& /*leader*/, std::int32_t /*mode*/,
                          bool /*restricted*/, reserved_position_guard_t& guard,
                          std::int32_t /*forced_dir*/, std::int32_t /*skill_class*/) {
    guard.reset();
    return kStepNothing;
}

}  // namespace vessik::battle::logic
