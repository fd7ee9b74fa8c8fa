// What a stealing skill may take: the things of the drop tables that the
// current game style and maze rank admit, weighted by the thief's level.
// Main thread only.
#pragma once

#include <cstdint>

#include "data/records/unit_record.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {

// The level the weights are read at, the group (the master record's third
// word) a candidate must belong to, and the weighted list the candidates
// are appended to, whose sum grows by their weights.
struct steal_request_t {
    std::int32_t level = 0;
    std::int32_t group = 0;
    Xorshift::weighted_list_t<info::unitinf_t> candidates;
};

// Appends to the request's list every drop record that qualifies, first
// from the drop table of `difficulty` (only the records the style admits),
// then from the style's own table (only ids the first pass did not meet,
// whether or not they qualified there). A record qualifies with an id
// between 0x01000000 and 0x7FFFFFFF outside the categories 0x01, 0x26, 0x29
// and 0x2A, a weight above 0 at the level, and a master record of kind 6 to
// 11 in the request's group.
void steal_candidates(std::int32_t difficulty, steal_request_t& request);

}  // namespace vessik::battle::logic
