// Copying items and their identification rule.
#include "data/items/item.h"

namespace vessik::data {

// Copies items and decides whether one is unidentified. Appends are taken over from equipment
// only.
item_t::item_t(const item_t& other)
    : id(other.id),
      master(other.master),
      flags(other.flags),
      count_or_owner(other.count_or_owner),
      extra(other.extra) {
    if (other.is_equipment()) append = other.append;
}

item_t& item_t::operator=(const item_t& other) {
    if (this == &other) return *this;
    id = other.id;
    master = other.master;
    flags = other.flags;
    count_or_owner = other.count_or_owner;
    extra = other.extra;
    if (other.is_equipment()) append = other.append;
    return *this;
}

bool item_t::is_unidentified() const {
    if (id == 0) return true;
    // Either flag settles the answer without the master record, and identified wins when both are
    // set: 0x18 gives false, 0x08 alone gives true.
    if ((flags & (kItemUnidentified | kItemIdentified)) != 0) return (flags & kItemIdentified) == 0;
    return master == nullptr || (master[kMasterFlagByte] & 0x01) == 0;
}

}  // namespace vessik::data
