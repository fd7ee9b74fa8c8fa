// The hand-over of the battle's pending object to a use's act order.
#include "battle/resolver/pending_discard.h"

#include <utility>

#include "battle/acts/act_action.h"
#include "battle/ai/ai_traits.h"
#include "battle/logic/logic_log.h"
#include "battle/system/system.h"

namespace vessik::battle::logic {

void hand_over_pending_discard(system_t& system, act::action_t& act,
                               const info::skillinf_t& skill) {
    if (!system.pending_discard) return;
    std::shared_ptr<void> object = std::move(system.pending_discard);
    system.pending_discard.reset();
    if (skill_bit(skill, 0x54, 7))
        push_discard_object<2>(act, std::move(object));
    else
        push_discard_object<3>(act, std::move(object));
}

}  // namespace vessik::battle::logic
