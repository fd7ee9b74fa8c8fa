// The condition-giving actions' shared routine (see the header).
#include "battle/base_add_condition.h"

namespace vessik::battle::logic {

std::int32_t base_add_condition_t::chance_roll(participant_t& /*target*/,
                                               const info::conditioninf_t& /*condition*/) {
    return 0;
}

}  // namespace vessik::battle::logic
