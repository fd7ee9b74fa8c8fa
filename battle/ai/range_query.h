// What a caller asks the range lookup for: a range id and the user's
// range-bonus passives.
#pragma once

#include <cstdint>

#include "data/records/passive_table.h"

namespace vessik::battle::logic {

// What a caller asks the lookup for.
struct range_query_t {
    std::int32_t id = 0;
    // Range-bonus passive records (btPassive bytes) with their counts; the
    // bonus is the sum of each record's first parameter times its count.
    data::unordered_multimap_ex::sums_t bonus;
    // Set by the target computation; not read by the lookup.
    std::uint8_t flag = 0;
};

}  // namespace vessik::battle::logic
