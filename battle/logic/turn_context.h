// What every routine of the turn logic shares during one unit turn: the act
// list it appends to (act::act_list_t; appended to only, played in append
// order), the slot of the presentation action of the skill use in progress
// (routines with an act-list form and an action form use the action form
// while the slot is set, so that follow-ups show inside that action), and
// how units held between calls are locked (an expired entry is skipped
// without a message). A unit counts as alive at HP 1.0 or more
// (act::unit_alive). The show-log counter is in battle/system/log_sequence.h.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_order.h"

namespace vessik::battle::logic {

// The presentation action of the skill use in progress; empty outside one.
using action_slot_t = std::shared_ptr<act::action_t>;

// Reserves room for (unit_count * 120) / 100 orders, unless the list
// already has that capacity, so that an ordinary turn appends without
// reallocating.
void reserve_turn_acts(act::act_list_t& list, std::size_t unit_count);

// Calls visit(locked) for each entry that still locks, in order.
template <typename T, typename Visit>
void for_each_locked(const std::vector<std::weak_ptr<T>>& list, Visit&& visit) {
    for (const std::weak_ptr<T>& entry : list)
        if (const std::shared_ptr<T> locked = entry.lock()) visit(locked);
}

}  // namespace vessik::battle::logic
