// Adding, stacking, equipping, erasing and moving the items of a list.
#include "data/items/item_list.h"

#include <algorithm>
#include <array>

#include "data/items/item_queries.h"
#include "data/records/master_tables.h"
#include "data/save/script_vars.h"
#include "platform/win/byte_order.h"

namespace vessik::data {

namespace {

// The stack maximum, at least 1.
std::int32_t stack_max(const item_t& item) {
    // With no master record there is no stack word to read, so one unit is the maximum.
    if (!item.master) return 1;
    return std::max<std::int32_t>(1, win::ReadLeI32(item.master + kMasterStackWord));
}
// The gate in front of can_add. An item needs a nonzero id that agrees with its master record, and
// a kind that fits its class: 7 to 9 for equipment, 6, 10 or 11 for the rest. The count is tested
// for ordinary items alone, because count_or_owner holds the wearer on equipment, where 0 is
// normal.
bool valid_item(const item_t& item) {
    if (item.id == 0) return false;
    if (item.master && info::unitinf_t(item.master).id() != item.id) return false;
    const std::int32_t kind = master_kind(item);
    if (item.is_equipment()) return kind >= 7 && kind <= 9;
    return (kind == 6 || kind == 10 || kind == 11) && item.count_or_owner > 0;
}

}  // namespace

// Compares addresses, not contents: a copy of an entry is not held, and pointers must be taken
// anew once the vector has grown.
bool item_list_t::holds(const item_t* item) const {
    const std::vector<item_t>& items = value_->items;
    return item != nullptr && !items.empty() && item >= items.data() &&
           item < items.data() + items.size();
}

void item_list_t::changed() {
    // A list over a bare value has no section. Then only the cached views are dropped here, and
    // marking the saved bytes is left to whoever built the list.
    if (section_) section_->mark_changed();
    invalidate_items();
}

std::int32_t item_list_t::can_equip(const item_t& item, std::int32_t owner) const {
    const std::int32_t error = item.equip_error(owner);
    if (error != kItemAllowed) return error;
    if (is_sealed_and_worn(item)) return kItemLocked;
    const std::int32_t kind = master_kind(item);
    // A sealed piece of the same kind on the same owner blocks the change, because equip() takes
    // off unsealed pieces only and would leave the owner wearing two of one kind.
    for (const item_t& other : value_->items) {
        if (&other == &item || !is_sealed_and_worn(other)) continue;
        if (other.count_or_owner == owner && master_kind(other) == kind) return kItemLocked;
    }
    return kItemAllowed;
}

std::int32_t item_list_t::equip(item_t* item, std::int32_t owner, bool apply_seal,
                                seal_guard_i* guard) {
    // Already worn by this owner: flags and seal stay as they are, whatever apply_seal says.
    if (item->count_or_owner == owner) return 1;
    const std::int32_t kind = master_kind(*item);
    for (item_t& other : value_->items) {
        if (&other == item || !other.is_equipment() || other.count_or_owner != owner) continue;
        if (master_kind(other) == kind && (other.flags & kItemSealed) == 0)
            other.count_or_owner = 0;
    }
    item->count_or_owner = owner;
    std::int32_t result = 1;
    // Without apply_seal the piece ends up unsealed, even if it carried the seal flag before.
    if (!apply_seal) {
        item->flags &= ~kItemSealed;
    } else {
        if (item->id != 0) item->flags = (item->flags & ~kItemUnidentified) | kItemIdentified;
        const bool seals =
            item->master && (info::unitinf_t(item->master).flags68() & kMasterSealsWhenEquipped);
        // The seal comes from the master record or from a flag already on the piece. It is set
        // before the guard is asked, so the guard sees a sealed item; a null guard leaves the seal
        // on and gives 2.
        if (seals || (item->flags & kItemSealed) != 0) {
            item->flags |= kItemSealed;
            if (guard != nullptr && guard->allows_unseal(*item))
                item->flags &= ~kItemSealed;
            else
                result = 2;
        }
    }
    changed();
    return result;
}

std::int32_t item_list_t::can_unequip(const item_t* item) const {
    // This test comes first because it also catches null, which the lines below would dereference.
    if (!holds(item)) return kItemNotInList;
    if (!item->is_equipment()) return kItemWrongKind;
    if (is_sealed_and_worn(*item)) return kItemLocked;
    return kItemAllowed;
}

// Does not look at the seal, so callers ask can_unequip first.
void item_list_t::unequip(item_t* item) {
    if (!item->is_equipment() || item->count_or_owner == 0) return;
    item->count_or_owner = 0;
    changed();
}

item_list_t::iterator item_list_t::find_equipped(std::int32_t owner, std::int32_t slot) {
    // Owner 0 marks equipment nobody wears; without this test the search would return an unworn
    // piece as a worn one.
    if (owner == 0 || slot < 0 || slot > 2) return end();
    const std::int32_t kind = 7 + slot;
    return std::find_if(begin(), end(), [&](const item_t& item) {
        return item.is_equipment() && item.count_or_owner == owner && master_kind(item) == kind;
    });
}

std::int32_t item_list_t::can_add(const item_t& item) const {
    if (!valid_item(item)) return kItemInvalid;
    // One free place is enough for a count of any size, since add() puts all that remains into a
    // single new entry.
    if (value_->items.size() < value_->limit) return kItemAllowed;
    if (item.is_equipment() || !item.is_stackable()) return kItemListFull;
    const std::int32_t room_max = stack_max(item);
    std::int64_t remaining = item.count_or_owner;
    // A full list can still take a stackable item if its partial stacks absorb the whole count.
    // With a maximum of 10 and stacks of 8 and 9, adding 3 leaves 1 and then 0, so it is allowed;
    // adding 4 leaves 1 and is refused. Stacks above the maximum give no room and are skipped.
    for (const item_t& entry : value_->items) {
        if (!item_t::same_kind(entry, item)) continue;
        const std::int64_t room = std::int64_t{room_max} - entry.count_or_owner;
        if (room > 0) remaining -= room;
        if (remaining <= 0) return kItemAllowed;
    }
    return kItemListFull;
}

item_list_t::iterator item_list_t::add(const item_t& item) {
    std::vector<item_t>& items = value_->items;
    std::int32_t remaining = item.count();
    if (!item.is_equipment() && item.is_stackable()) {
        const std::int32_t room_max = stack_max(item);
        for (std::size_t k = 0; k < items.size(); ++k) {
            item_t& entry = items[k];
            if (!item_t::same_kind(entry, item) || entry.count_or_owner >= room_max) continue;
            // With a maximum of 10 and stacks of 8 and 9, adding 5 pours in 2, then 1, and the
            // remaining 2 become a new entry below.
            const std::int32_t taken = std::min(room_max - entry.count_or_owner, remaining);
            entry.count_or_owner += taken;
            remaining -= taken;
            if (remaining == 0) {
                changed();
                return begin() + static_cast<std::ptrdiff_t>(k);
            }
        }
    }
    item_t entry = item;
    if (!entry.is_equipment()) entry.count_or_owner = remaining;
    // Growing the vector can move its storage, so item pointers and iterators taken earlier must
    // not be used afterwards.
    items.push_back(entry);
    changed();
    return end() - 1;
}

std::int32_t item_list_t::can_erase(const item_t* item) const {
    if (!holds(item)) return kItemNotInList;
    if (is_sealed_and_worn(*item)) return kItemLocked;
    return kItemAllowed;
}

// Checks neither membership nor the lock; can_erase does that. After a false result the pointer no
// longer names the erased entry, as later entries have moved down one place.
bool item_list_t::erase(item_t* item, bool whole) {
    if (!whole && !item->is_equipment() && item->count_or_owner > 1) {
        --item->count_or_owner;
        changed();
        return true;
    }
    // A sealed equipped item is removed without being taken off first.
    if (item->is_equipment() && (item->flags & kItemSealed) == 0) item->count_or_owner = 0;
    value_->items.erase(begin() + (item - value_->items.data()));
    changed();
    return false;
}

std::int32_t item_list_t::can_move(item_list_t& source, const item_t* item) const {
    // Two list objects over the same value count as the same list.
    if (source.value_ == value_) return kItemSameList;
    if (item != nullptr && item->is_equipment()) {
        const std::int32_t code = source.can_unequip(item);
        if (code != kItemAllowed) return code;
    }
    // Refuses null as well, so the copy below has an entry to read.
    const std::int32_t code = source.can_erase(item);
    if (code != kItemAllowed) return code;
    // Tests a single unwearing unit, because move() carries units one at a time. A stack of 30
    // passes when there is room for 1.
    item_t one = *item;
    if (one.is_equipment())
        one.count_or_owner = 0;
    else
        one.count_or_owner = 1;
    return can_add(one);
}

std::pair<bool, item_list_t::iterator> item_list_t::move(item_list_t& source, item_t* item,
                                                         bool whole) {
    bool moved = false;
    iterator last = end();
    // The entry is followed by index, which stays right while its stack shrinks.
    const std::ptrdiff_t index = item - source.value_->items.data();
    for (;;) {
        item_t one = source.value_->items[static_cast<std::size_t>(index)];
        if (one.is_equipment())
            one.count_or_owner = 0;
        else
            one.count_or_owner = 1;
        // Room is checked before the unit leaves the source, so a refused unit stays where it was.
        // When the first one is refused the result is {false, end()}.
        if (can_add(one) != kItemAllowed) break;
        const bool remains = source.erase(source.value_->items.data() + index, false);
        last = add(one);
        moved = true;
        // erase() gives false once the entry is gone; going on would take units from the next
        // entry, which now has this index.
        if (!whole || !remains) break;
    }
    return {moved, last};
}

bool item_list_t::move_all(item_list_t& source, std::size_t* moved) {
    std::size_t left = 0;
    std::size_t k = 0;
    while (k < source.value_->items.size()) {
        const std::size_t before = source.value_->items.size();
        item_t* entry = &source.value_->items[k];
        if (can_move(source, entry) == kItemAllowed) move(source, entry, true);
        // The index advances only past an entry that stayed. If A and C fit and B does not, A
        // leaves and B slides to 0, B stays and k becomes 1, then C leaves: two moved, result
        // false.
        if (source.value_->items.size() == before)
            ++k;
        else
            ++left;
    }
    if (moved != nullptr) *moved = left;
    return source.value_->items.empty();
}

bool item_list_t::can_move_all(const item_list_t& source, std::size_t* moved) const {
    item_list_value_t target_copy = *value_;
    item_list_value_t source_copy = *source.value_;
    // The copies have no section, so the trial marks no saved bytes as stale.
    item_list_t target(target_copy);
    item_list_t from(source_copy);
    return target.move_all(from, moved);
}

item_list_t::iterator item_list_t::find_best(std::int32_t id, std::int32_t key_owner,
                                             std::int32_t plus) {
    if (id == 0) return end();
    const info::unitinf_t master = info::find_unitinf(id);
    // The last two arguments are passed in the opposite order to this method's own parameters. For
    // other kinds both are ignored.
    if (master && master.kind() >= 7 && master.kind() <= 9)
        return find_best_equipment(value_->items, id, plus, key_owner);
    iterator best = end();
    for (iterator it = begin(); it != end(); ++it) {
        if (it->id != id || it->is_unidentified()) continue;
        if (best == end() || it->count() < best->count()) best = it;
    }
    return best;
}

std::vector<item_t>::iterator find_best_equipment(std::vector<item_t>& entries, std::int32_t id,
                                                  std::int32_t plus, std::int32_t key_owner) {
    using iterator = std::vector<item_t>::iterator;
    // Winners of the groups: unequipped, worn by the key owner, worn by
    // another owner.
    std::array<iterator, 3> winner = {entries.end(), entries.end(), entries.end()};
    std::array<std::int32_t, 3> best_score{};
    if (id == 0) return entries.end();
    for (iterator it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id || it->is_unidentified()) continue;
        const std::int32_t value = it->is_equipment() ? it->modifier() : 0;
        if (value != plus) continue;
        const bool two =
            it->master && (info::unitinf_t(it->master).flags68() & kMasterTwoAppendSlots);
        // Candidates all share the same extra value, so appends and the mark decide the ranking.
        // An extra of 3 with one append and the mark scores 5.
        std::int32_t score = value + (it->append[0] != 0 ? 1 : 0);
        if (two && it->append[1] != 0) ++score;
        if (it->flags & kItemMark) ++score;
        const std::int32_t owner = it->is_equipment() ? it->count_or_owner : 0;
        const std::size_t group = owner == 0 ? 0 : owner == key_owner ? 1 : 2;
        // An empty group takes any score, even a negative one; after that only a higher score
        // wins, so the earliest of equals is kept.
        if (winner[group] == entries.end() || score > best_score[group]) {
            winner[group] = it;
            best_score[group] = score;
        }
    }
    for (const std::size_t group : {0u, 2u, 1u})
        if (winner[group] != entries.end()) return winner[group];
    return entries.end();
}

void item_list_t::consolidate() {
    std::vector<item_t>& items = value_->items;
    bool any = false;
    for (std::size_t k = 0; k < items.size(); ++k) {
        item_t& target = items[k];
        if (target.is_equipment() || !target.is_stackable()) continue;
        const std::int32_t room_max = stack_max(target);
        // Donors lie after the target, so erasing one does not move the target or break the
        // reference to it. With a maximum of 10, stacks of 7, 5 and 4 become 10, 2 and 4, then 10
        // and 6.
        for (std::size_t j = k + 1; j < items.size() && target.count_or_owner < room_max;) {
            item_t& donor = items[j];
            if (!item_t::same_kind(donor, target)) {
                ++j;
                continue;
            }
            while (donor.count_or_owner > 0 && target.count_or_owner < room_max) {
                --donor.count_or_owner;
                ++target.count_or_owner;
                any = true;
            }
            if (donor.count_or_owner <= 0)
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
    if (any) changed();
}

}  // namespace vessik::data
