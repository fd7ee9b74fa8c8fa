// The current item selection.
#include "data/items/item_selection.h"

#include "data/save/data_store.h"

namespace vessik::data {

// Remembers one selected item, either as a list group with an index or as a private copy of a made
// item. select stores only the position, and get looks it up again in the section's list on each
// call, so a returned pointer lasts no longer than the next change to that list or to the
// selection. get never marks a section changed; after an edit that takes a separate
// mark_item_group_changed.
item_list_value_t* item_group_value(item_group_t group) {
    switch (group) {
        case item_group_t::items:
            return &sections().items.get();
        case item_group_t::strage:
            return &sections().strage.get();
        case item_group_t::delivery:
            return &sections().delivery.get();
        case item_group_t::none:
            break;
    }
    return nullptr;
}

void mark_item_group_changed(item_group_t group) {
    switch (group) {
        case item_group_t::items:
            sections().items.mark_changed();
            break;
        case item_group_t::strage:
            sections().strage.mark_changed();
            break;
        case item_group_t::delivery:
            sections().delivery.mark_changed();
            break;
        case item_group_t::none:
            break;
    }
}

void item_selection_t::select(item_group_t group, std::int32_t index) {
    made_.reset();
    index_ = index;
    const item_list_value_t* list = item_group_value(group);
    const bool inside =
        list != nullptr && index >= 0 && static_cast<std::size_t>(index) < list->items.size();
    // An index outside the list stays readable through index(), but the none group makes get
    // return null.
    group_ = inside ? group : item_group_t::none;
}

// The previous group and index stay stored underneath; the made item takes precedence over them
// until select or clear drops it.
void item_selection_t::select_made(const item_t& item) {
    made_ = item;
}

void item_selection_t::clear() {
    group_ = item_group_t::none;
    index_ = 0;
    made_.reset();
}

item_t* item_selection_t::get() {
    if (made_) return &*made_;
    item_list_value_t* list = item_group_value(group_);
    if (list == nullptr) return nullptr;
    if (index_ < 0 || static_cast<std::size_t>(index_) >= list->items.size()) return nullptr;
    return &list->items[static_cast<std::size_t>(index_)];
}

item_selection_t& item_selection() {
    static item_selection_t selection;
    return selection;
}

}  // namespace vessik::data
