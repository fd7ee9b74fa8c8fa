// Sweets (kind 78): the item the use consumed turns into a random item of
// the sweets group of the unit table (byte 74 bit 1), drawn on the dungeon
// record's sweets stream. The entry keeps its place and stack; both the
// old and the new id become identified.
#pragma once

#include "battle/resolver/logic_action.h"

namespace vessik::battle::logic {

class sweets_t final : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    // False without a used item, its entry or a sweets group.
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace vessik::battle::logic
