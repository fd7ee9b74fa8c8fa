// Items that serve as a currency: how many of one id the belongings hold
// and taking some of them away.
#pragma once

#include <cstdint>

namespace vessik::data {

// Items of the id in the belongings: an equipment entry counts 1, a stack
// its size.
std::int32_t count_items_by_id(std::int32_t id);
// Takes up to count items of the id from the belongings, first entries
// first; the items taken.
std::int32_t erase_items_by_id(std::int32_t id, std::int32_t count);

}  // namespace vessik::data
