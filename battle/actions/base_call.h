// The common base of the actions that bring new units onto the floor
// (calls, summons and bombs). Each reads its numbers from its effect row's
// parameters.
#pragma once

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

class base_call_t : public action_t {
public:
    using action_t::action_t;
};

}  // namespace vessik::battle::logic
