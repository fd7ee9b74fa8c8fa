// The summons' random source (see the header).
#include "battle/actions/summon_random.h"

#include "battle/logic/logic_random.h"
#include "battle/resolver/action_streams.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::logic {

ai_t* computer_controller(unit::unit_t& user) {
    if (dynamic_cast<unit::npc_unit_t*>(&user) == nullptr) return nullptr;
    return &unit_ai_get(user);
}

summon_random_t::summon_random_t(unit::unit_t& user) {
    if (ai_t* ai = computer_controller(user)) {
        // The copy is taken before the step: this summon draws from the old state, the next one
        // starts a step further, and however many draws are made here the controller moves by one.
        copy_ = ai->ai_engine;
        ai->ai_engine.next();
        from_controller_ = true;
    }
}

std::uint32_t summon_random_t::below(std::uint32_t n) {
    if (!from_controller_) return uniform_below(action_stream(kSummonCellStream), n);
    // Both bounds are inclusive, hence n - 1; n must be at least 1, or the range would be
    // reversed.
    return static_cast<std::uint32_t>(Xorshift::pick(copy_, 0, static_cast<std::int32_t>(n) - 1));
}

double summon_random_t::canonical() {
    if (!from_controller_) return Xorshift::canonical(action_stream(kSummonCellStream));
    return Xorshift::canonical(copy_);
}

}  // namespace vessik::battle::logic
