// The skill resolver's taking of the used item (see the header).
#include "battle/resolver/resolver_items.h"

#include "battle/resolver/use_context.h"
#include "data/items/item.h"
#include "data/items/item_list.h"
#include "data/items/item_queries.h"

namespace vessik::battle::logic {
bool take_used_item(const use_context_t& use, data::item_list_t*& list,
                    std::vector<std::int32_t>& taken_ids, data::item_t& entry) {
    if (list == nullptr || entry.id != use.item_id || !list->holds(&entry) ||
        data::is_sealed_and_worn(entry))
        return false;
    taken_ids.push_back(entry.id);
    list->erase(&entry, /*whole=*/false);
    list = nullptr;
    return true;
}

}  // namespace vessik::battle::logic
