// The item lists of the game data (belongings, storage, delivery box) and
// the rules by which items are added, stacked, equipped, erased and moved
// between them. A list works on a section's value; every change marks the
// section's saved bytes stale and drops the cached item views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/items/item.h"
#include "data/items/item_rules.h"
#include "data/save/cached_section.h"
#include "data/save/save_record.h"

namespace vessik::data {

class item_list_t {
public:
    using iterator = std::vector<item_t>::iterator;

    // A list over `value`; `section`, when given, is told of every change.
    explicit item_list_t(item_list_value_t& value,
                         cached_section_t<item_list_value_t>* section = nullptr)
        : value_(&value), section_(section) {}
    // The list of a save section, decoded first when needed.
    explicit item_list_t(cached_section_t<item_list_value_t>& section)
        : item_list_t(section.get(), &section) {}

    std::vector<item_t>& items() { return value_->items; }
    const std::vector<item_t>& items() const { return value_->items; }
    iterator begin() { return value_->items.begin(); }
    iterator end() { return value_->items.end(); }
    // The count limit; kNoItemLimit never fills.
    std::uint32_t limit() const { return value_->limit; }
    // The entry at `index`, or null outside the list.
    item_t* at(std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < value_->items.size()
                   ? &value_->items[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // True when `item` is an entry of this list.
    bool holds(const item_t* item) const;

    // Checks: 0 allowed, else an item_code.
    std::int32_t can_equip(const item_t& item, std::int32_t owner) const;
    std::int32_t can_unequip(const item_t* item) const;
    std::int32_t can_add(const item_t& item) const;
    std::int32_t can_erase(const item_t* item) const;
    std::int32_t can_move(item_list_t& source, const item_t* item) const;
    // move_all on copies of both lists: nothing changes.
    bool can_move_all(const item_list_t& source, std::size_t* moved = nullptr) const;

    // Wears `item` (an entry) on `owner`, taking off the owner's unsealed
    // items of the same kind; 2 when the item stayed sealed, else 1.
    std::int32_t equip(item_t* item, std::int32_t owner, bool apply_seal, seal_guard_i* guard);
    void unequip(item_t* item);
    // The owner's first equipment of slot 0 (kind 7), 1 (kind 8) or 2 (kind
    // 9); end for owner 0 or another slot.
    iterator find_equipped(std::int32_t owner, std::int32_t slot);
    // Pours the item into stacks of its kind, then appends what remains; the
    // entry that got the last units. Ignores the limit.
    iterator add(const item_t& item);
    // Takes one unit from a stack above 1 (true) or, with `whole` or a last
    // unit, removes the entry (false), unequipping it unless it is sealed.
    bool erase(item_t* item, bool whole);
    // Moves units of `item` (an entry of `source`) here while `whole`
    // allows; {moved anything, the entry here that got the last unit}.
    std::pair<bool, iterator> move(item_list_t& source, item_t* item, bool whole);
    // Moves every source entry this list accepts, in order, with all the
    // units that fit; an entry that only partly fits keeps the rest. True
    // when the source ends empty; `moved` counts the entries that left it.
    bool move_all(item_list_t& source, std::size_t* moved = nullptr);
    // For an equipment id, find_best_equipment over this list; otherwise
    // the identified entry of `id` with the smallest count (the first of
    // equals). End for id 0 or none.
    iterator find_best(std::int32_t id, std::int32_t key_owner, std::int32_t plus = 0);
    // Merges partial stacks of identified ordinary items of one kind into
    // the earliest ones, removing emptied stacks.
    void consolidate();
    // Tells the section and the cached item views that items() was changed
    // from outside (reordered).
    void mark_changed() { changed(); }

private:
    void changed();

    item_list_value_t* value_;
    cached_section_t<item_list_value_t>* section_;
};

// The best identified equipment of `id` whose extra value is `plus`, by
// score (used append slots, plus the extra, plus 1 for the mark): the best
// unequipped one, else the best worn by another owner than `key_owner`,
// else the best worn by `key_owner`; end when none.
std::vector<item_t>::iterator find_best_equipment(std::vector<item_t>& entries, std::int32_t id,
                                                  std::int32_t plus, std::int32_t key_owner);

}  // namespace vessik::data
