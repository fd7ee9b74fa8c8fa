// The current item selection of the scripts and the camp: an entry of one of
// the item lists, or an item a script made that belongs to no list. One
// process-wide selection, main thread only; the game-data reset clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "data/cached_section.h"
#include "data/item.h"
#include "data/save_record.h"

namespace vessik::data {

class item_selection_t {
public:
    using list_t = cached_section_t<item_list_value_t>;

    // Selects entry `index` of `list` when it is inside the list (otherwise
    // no list is selected); a made item is dropped either way.
    void select(list_t* list, std::int32_t index);
    // Selects an item that belongs to no list.
    void select_made(const item_t& item);
    void clear();

    // The made item, else the selected list entry, else null.
    item_t* get();
    // The selected list, or null (also while a made item is selected).
    list_t* list() const { return made_ ? nullptr : list_; }
    std::int32_t index() const { return index_; }

private:
    list_t* list_ = nullptr;
    std::int32_t index_ = 0;
    std::optional<item_t> made_;
};

item_selection_t& item_selection();

}  // namespace vessik::data
