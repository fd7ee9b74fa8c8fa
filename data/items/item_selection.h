// The current item selection of the scripts and the camp: an entry of one of
// the three item lists, or an item a script made that belongs to no list.
// One process-wide selection, main thread only; the game-data reset clears
// it. An index that later changes left past its list's end selects nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "data/items/item.h"
#include "data/save/save_record.h"

namespace vessik::data {

// The item lists by the numbers scripts see them under.
enum class item_group_t : std::int32_t { none = 0, items = 1, strage = 2, delivery = 3 };

// The value of a list's section (decoded first); null for none.
item_list_value_t* item_group_value(item_group_t group);
// Marks the list's section changed, so that the next save encodes it.
void mark_item_group_changed(item_group_t group);

class item_selection_t {
public:
    // Selects entry `index` of `group` when it is inside the list (otherwise
    // nothing is selected); a made item is dropped either way.
    void select(item_group_t group, std::int32_t index);
    // Selects an item that belongs to no list.
    void select_made(const item_t& item);
    void clear();

    // The made item, else the selected list entry, else null.
    item_t* get();
    // The selected list (none also while a made item is selected).
    item_group_t group() const { return made_ ? item_group_t::none : group_; }
    bool made() const { return made_.has_value(); }
    std::int32_t index() const { return index_; }

private:
    item_group_t group_ = item_group_t::none;
    std::int32_t index_ = 0;
    std::optional<item_t> made_;
};

item_selection_t& item_selection();

}  // namespace vessik::data
