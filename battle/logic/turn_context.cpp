/*
 * Reserves an act list's room in advance, rounding down: 7 units make 840 / 100 = 8 orders.
 */
#include "battle/logic/turn_context.h"

namespace vessik::battle::logic {

void reserve_turn_acts(act::act_list_t& list, std::size_t unit_count) {
    const std::size_t wanted = unit_count * 120 / 100;
    if (list.capacity() < wanted) list.reserve(wanted);
}

}  // namespace vessik::battle::logic
