/*
 * Copies a unit's current HP and danger state, with its name, into a newly allocated footer value
 * for each call. The result is type-erased, so whoever receives it must know that a footer_value_t
 * lies behind the pointer.
 */
#include "battle/acts/footer_status_mark.h"

#include "battle/acts/act_orders.h"
#include "battle/units/unit_object.h"

namespace vessik::battle::act {

std::shared_ptr<const void> footer_status_mark_t::mark(const unit::unit_t& unit) {
    auto footer = std::make_shared<footer_value_t>();
    const std::string name = unit.display_name();
    footer->name = text_t(name.c_str(), static_cast<std::int32_t>(name.size()));
    footer->hp = unit.hp();
    footer->hp_max = unit.max_hp();
    footer->flag = unit.is_in_danger() ? 1 : 0;
    return footer;
}

footer_status_mark_t& footer_status_mark() {
    static footer_status_mark_t marks;
    return marks;
}

}  // namespace vessik::battle::act
