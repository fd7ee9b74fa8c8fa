// The least bodies of the actions' reservation steps (see the header).
#include "battle/reservation_steps.h"

namespace vessik::battle::logic {

void reserve_position(unit::unit_t&, const data::reserve_t<3>&) {}

void release_position(const data::reserve_t<3>&) {}

std::vector<gameid::UNIT_ID> release_list(system_t&, std::int32_t) {
    return {};
}

void fire_release(const data::reserve_t<2>&, act::act_list_t&, system_t&,
                  const std::weak_ptr<unit::unit_t>&) {}

void fire_position(const data::reserve_t<3>&, act::act_list_t&, system_t&, const unit::unit_t*,
                   const std::weak_ptr<unit::unit_t>&) {}

}  // namespace vessik::battle::logic
