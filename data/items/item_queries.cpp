/*
 * Reads one item without changing it; count_or_owner means a wearer only for equipment, so a
 * stack's count never passes.
 */
#include "data/items/item_queries.h"

#include "data/items/item.h"
#include "data/records/unit_record.h"

namespace vessik::data {

std::int32_t master_kind(const item_t& item) {
    return item.master != nullptr ? info::unitinf_t(item.master).kind() : 0;
}

bool is_sealed_and_worn(const item_t& item) {
    return item.is_equipment() && (item.flags & kItemSealed) != 0 && item.count_or_owner != 0;
}

}  // namespace vessik::data
