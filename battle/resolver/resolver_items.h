// The skill resolver's taking of the used item from the party's item list.
#pragma once

#include <cstdint>
#include <vector>

namespace vessik::data {
struct item_t;
class item_list_t;
}  // namespace vessik::data

namespace vessik::battle {

struct use_context_t;

namespace logic {

// When `entry` is the used item (its id is the use's item id, it is an
// entry of `*list`, and it is not a sealed piece of equipment with an
// owner): its id joins `taken_ids`, one piece of it (or the item itself,
// unequipped) leaves the list, `list` becomes null and the answer is true.
// Otherwise false, and the list is unchanged.
bool take_used_item(const use_context_t& use, data::item_list_t*& list,
                    std::vector<std::int32_t>& taken_ids, data::item_t& entry);

}  // namespace logic
}  // namespace vessik::battle
