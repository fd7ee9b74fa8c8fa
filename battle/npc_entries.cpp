// The computer units' entry points: the skill choice, and the least
// bodies of those later work fills in.
#include "battle/npc_entries.h"

#include "battle/ai_choice.h"
#include "battle/npc_turn.h"
#include "battle/unit_ai.h"
#include "battle/unit_object.h"

namespace vessik::battle::logic {

std::int32_t ai_try_skill(act::act_list_t& acts, action_slot_t& slot,
                          const std::shared_ptr<unit::unit_t>& user,
                          const std::shared_ptr<unit::unit_t>& leader, std::int32_t mode,
                          bool restricted, reserved_position_guard_t& guard,
                          std::int32_t forced_dir, std::int32_t skill_class) {
    return run_skill_choice(acts, slot, user, leader, mode, restricted, guard, forced_dir,
                            skill_class);
}

std::int32_t valet_turn(act::act_list_t& /*acts*/, action_slot_t& /*slot*/,
                        const std::shared_ptr<unit::unit_t>& /*unit*/,
                        const npc_step_args_t& /*args*/) {
    return kStepNothing;
}

std::int32_t chase(act::act_list_t& /*acts*/, unit::unit_t& /*unit*/, std::int32_t /*mode*/,
                   std::int32_t /*no_stay*/, std::int32_t /*no_direct*/, bool /*local*/,
                   std::int32_t /*room*/, const stratum::rect_t& /*target*/, bool* /*blocked*/) {
    return 0;
}

bool flee_from(act::act_list_t& /*acts*/, unit::unit_t& /*unit*/, std::int32_t /*mode*/,
               const unit::unit_t& /*threat*/) {
    return false;
}

std::int32_t wander_off_trail(act::act_list_t& /*acts*/, unit::unit_t& unit,
                              std::int32_t /*mode*/) {
    return unit_log_get(unit).trail.empty() ? 0 : -1;
}

}  // namespace vessik::battle::logic
