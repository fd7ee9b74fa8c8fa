// Identification of the party's belongings by item id.
#include "battle/actions/item_identify.h"

#include "data/items/item.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::battle::logic {

void identify_items(std::int32_t item_id) {
    bool matched = false;
    for (data::item_t& item : data::sections().items.change().items) {
        if (item.id == 0 || item.id != item_id) continue;
        item.flags = (item.flags & ~data::kItemUnidentified) | data::kItemIdentified;
        matched = true;
    }
    // The item views show names by identification.
    if (matched) data::invalidate_items();
}

bool identify_item_id(std::int32_t item_id) {
    if (item_id == 0) return false;
    identify_items(item_id);
    return data::dungeon_instance().change().identify.get().identify(item_id);
}

}  // namespace vessik::battle::logic
