// The current item selection.
#include "data/item_selection.h"

namespace vessik::data {

// Holds the current item as either a made copy or a list with an index, the made copy taking
// precedence. The entry is looked up afresh on each get, so an index past a shrunken list gives
// null.
void item_selection_t::select(list_t* list, std::int32_t index) {
    made_.reset();
    index_ = index;
    const bool inside =
        list != nullptr && index >= 0 && static_cast<std::size_t>(index) < list->get().items.size();
    list_ = inside ? list : nullptr;
}

void item_selection_t::select_made(const item_t& item) {
    // The list and index stay stored behind the made item.
    made_ = item;
}

void item_selection_t::clear() {
    list_ = nullptr;
    index_ = 0;
    made_.reset();
}

item_t* item_selection_t::get() {
    if (made_) return &*made_;
    if (list_ == nullptr) return nullptr;
    std::vector<item_t>& items = list_->get().items;
    if (index_ < 0 || static_cast<std::size_t>(index_) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index_)];
}

item_selection_t& item_selection() {
    static item_selection_t selection;
    return selection;
}

}  // namespace vessik::data
