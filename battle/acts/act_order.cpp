#include "battle/acts/act_order.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::act {

toppable_t::toppable_t(const unit::unit_t& unit, std::int32_t lane) : unit(unit.id()), lane(lane) {}

void toppable_t::play(act_builder_t& /*builder*/) {
    if (!is_playable()) return;
    pending = false;
}

}  // namespace vessik::battle::act
