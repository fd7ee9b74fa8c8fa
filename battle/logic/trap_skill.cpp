// A trap's skill on the unit that sprang it.
#include "battle/logic/trap_skill.h"

#include "battle/logic/skill_use.h"

namespace vessik::battle::logic {

std::int32_t run_trap_skill(act::act_list_t& acts, const std::shared_ptr<unit::unit_t>& unit,
                            std::int32_t /*trap_id*/, const info::unitinf_t& /*trap_record*/,
                            const info::skillinf_t& skill, bool triggered) {
    return perform_skill_record(acts, unit, 0, 0, skill, triggered ? 1 : 0);
}

}  // namespace vessik::battle::logic
