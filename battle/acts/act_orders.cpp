#include "battle/acts/act_orders.h"

#include "battle/units/unit_object.h"

namespace vessik::battle::act {

std::int32_t g_lead_step = 0;

base_add_unit_actor_t::base_add_unit_actor_t(const std::weak_ptr<unit::unit_t>& unit) : unit(unit) {
    if (const auto live = unit.lock()) {
        cell_x = live->area().x0;
        cell_y = live->area().y0;
        facing = live->direction();
    }
}

void base_add_unit_actor_t::with_unit_placed(
    const std::function<void(unit::unit_t&)>& present) const {
    const auto live = unit.lock();
    if (!live) return;
    const unit::area_t saved_area = live->area();
    const std::int32_t saved_direction = live->direction();
    const std::int32_t size = live->size();
    live->place({cell_x, cell_y, cell_x + size, cell_y + size}, facing);
    try {
        present(*live);
    } catch (...) {
        // The actor is not made; the unit must still stand where it stands.
    }
    live->place(saved_area, saved_direction);
}

void turnend_t::play(act_builder_t& /*builder*/) {
    if (reset_step_rhythm) g_lead_step = 0;
}

}  // namespace vessik::battle::act
