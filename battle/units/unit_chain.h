// The chain segment: the part of the party's line (the active player, then
// the living companions in order) that stands together with a unit, each
// member on a cell next to its neighbour's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/system/system.h"

namespace vessik::battle {

struct chain_segment_t {
    std::vector<std::shared_ptr<unit::unit_t>> units;
    std::int32_t index = -1;  // the unit's place in `units`; -1 when absent
};

// The line is the player (when given and living) followed by the living
// companions of `listeners` in key order. From the unit towards the front
// and then towards the end, the segment ends at the first pair of
// neighbours whose area origins are more than one cell apart in x or y.
chain_segment_t unit_chain_segment(listener_map_t& listeners,
                                   const std::shared_ptr<unit::unit_t>& player,
                                   const unit::unit_t& unit);

}  // namespace vessik::battle
