// The computer units' entry points: the skill choice, and the least
// bodies of those later work fills in.
#include "battle/logic/npc_entries.h"

#include "battle/ai/ai_choice.h"
#include "battle/logic/npc_turn.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

std::int32_t ai_try_skill(act::act_list_t& acts, action_slot_t& slot,
                          const std::shared_ptr<unit::unit_t>& user,
                          const std::shared_ptr<unit::unit_t>& leader, std::int32_t mode,
                          bool restricted, reserved_position_guard_t& guard,
                          std::int32_t forced_dir, std::int32_t skill_class, warpable_t* warp) {
    return run_skill_choice(acts, slot, user, leader, mode, restricted, guard, forced_dir,
                            skill_class, warp);
}

}  // namespace vessik::battle::logic
