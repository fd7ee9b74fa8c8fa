// Currency items in the belongings.
#include "data/items/currency_items.h"

#include "data/items/item_list.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

std::int32_t units_of(const item_t& item) {
    return item.is_equipment() ? 1 : item.count_or_owner;
}

}  // namespace

std::int32_t count_items_by_id(std::int32_t id) {
    std::int32_t count = 0;
    for (const item_t& item : item_list_t(sections().items).items())
        if (item.id == id) count += units_of(item);
    return count;
}

std::int32_t erase_items_by_id(std::int32_t id, std::int32_t count) {
    item_list_t list(sections().items);
    std::int32_t taken = 0;
    for (std::size_t i = 0; i < list.items().size() && taken < count;) {
        item_t& item = list.items()[i];
        if (item.id != id) {
            ++i;
            continue;
        }
        ++taken;
        // One unit at a time: the entry goes with its last one and the
        // entries after it move up, so i stays.
        list.erase(&item, false);
    }
    if (taken > 0) {
        sections().items.mark_changed();
        invalidate_items();
    }
    return taken;
}

}  // namespace vessik::data
