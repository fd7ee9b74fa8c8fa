// Laying bombs (kind 45): object units scattered over free floor cells,
// the nearest allowed distance from the user first, each kept apart from
// every object unit and from the bombs laid before it. The draws come from
// a copy of the dungeon record's bomb stream, which itself takes one step.
//
// p0 the bomb's unit record; p1 and p2 the fewest and most bombs; p3 the
// evaluator's limit of object units; p4 the smallest distance from the
// user.
#pragma once

#include <cstdint>

#include "battle/actions/base_call.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

class take_bomb_t final : public base_call_t, public has_global_before_compute_t {
public:
    using base_call_t::base_call_t;
    // Always true, whether or not a bomb came.
    bool global_before_compute(target_list_t& targets) override;
};

// The evaluator of kind 45: 2 while the user's battle holds more living
// object units than p3, else 0.
std::int32_t take_bomb_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                                const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
