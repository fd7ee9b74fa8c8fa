// The party's belongings as the battle's menu operations read and change
// them: the save section's list, and one entry by its index.
#pragma once

#include <cstdint>

#include "data/items/item_list.h"
#include "data/save/data_store.h"

namespace vessik::battle::io_ops {

inline data::item_list_t belongings() {
    return data::item_list_t(data::sections().items);
}

// Entry `index` of the belongings, or null outside the list.
inline const data::item_t* belonging(std::int32_t index) {
    return belongings().at(index);
}

}  // namespace vessik::battle::io_ops
