// The turn logic's identification of items by id: the party's belongings
// carrying the id become identified, and the expedition's identification
// map records the id.
#pragma once

#include <cstdint>

namespace vessik::battle::logic {

// Every belonging whose id is `item_id` (and not 0) becomes identified;
// the belongings' saved form is marked out of date.
void identify_items(std::int32_t item_id);
// For a non-zero id: identify_items, then whether the identification map
// newly recorded the id. False for id 0, which changes nothing.
bool identify_item_id(std::int32_t item_id);

}  // namespace vessik::battle::logic
