// Paged item lists and their rows.
#include "camp/lists/packed_plugin.h"

#include <cstdio>

#include "camp/core/system.h"
#include "camp/lists/item_order.h"
#include "camp/lists/itemlike_menu.h"
#include "data/data_io.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

// The stat preview modes of an item row's focus.
constexpr std::int32_t kEquipPreview = 1;
constexpr std::int32_t kOwnerPreview = 3;

}  // namespace

// Any group other than storage and delivery falls through to the belongings, so a new group needs
// its own case here.
data::item_list_t item_list_of(data::item_group_t group) {
    data::data_sections_t& s = data::sections();
    switch (group) {
        case data::item_group_t::strage:
            return data::item_list_t(s.strage);
        case data::item_group_t::delivery:
            // The delivery box's section is of its own type: its changes
            // are marked by the callers (mark_item_group_changed).
            return data::item_list_t(s.delivery.get());
        default:
            return data::item_list_t(s.items);
    }
}

void packed_items_item_data_t::focus(focus_list_t& focus) const {
    show_info(focus, group == data::item_group_t::items ? kOwnerPreview : kEquipPreview);
}

// Looks the index up in the list as it is now. After a sort or a removal this can be a different
// item from the copy the row holds.
const data::item_t* packed_items_item_data_t::entry() const {
    data::item_list_t view = list();
    return view.at(index);
}

packed_itemlike_plugin_t::packed_itemlike_plugin_t(system_t& system, data::item_group_t group)
    : itemlike_plugin_t(system), group(group), list_(item_list_of(group)) {}

// Without an io the list counts as outside battle, which gives 12 rows with the extra row and 11
// without.
std::int32_t packed_itemlike_plugin_t::visible_rows() {
    return rows(system->io_raw != nullptr && system->io_raw->in_battle());
}

// The list is fetched again on each build, before the reference to its entries is taken, so the
// rows reflect the current data.
void packed_itemlike_plugin_t::build_rows(widget::menu::menu_t& widget, itemlike_menu_t&) {
    list_ = item_list_of(group);
    const std::vector<data::item_t>& entries = list_.items();
    const auto [first, end] = page_range(entries.size());
    // k counts through the whole list, not the page: the first row of the second page gets index
    // 10. Rows use that index to find their entry again.
    for (std::size_t k = first; k < end; ++k)
        add_item_row(widget, make_row(entries[k], static_cast<std::int32_t>(k)));
    // Has to follow page_range, since the buttons depend on the page count it has just set.
    update_arrows(widget);
}

// Marks the group changed on every call, even if the caller then alters nothing, so use it only
// when about to modify the list. The pointer is to this plugin's own member and must not outlive
// the plugin.
data::item_list_t* packed_itemlike_plugin_t::target_list() {
    list_ = item_list_of(group);
    data::mark_item_group_changed(group);
    return &list_;
}

// Needs a non-null io_raw. Going through target_list marks the group as changed before the sort;
// the rows on screen are not rebuilt here.
void packed_itemlike_plugin_t::organise() {
    io_t& io = *system->io_raw;
    organise_items(*target_list(), io.player_id(), io.base_stats());
}

// Counts the list as last fetched by the constructor, build_rows or target_list; it does not fetch
// it again.
std::string packed_itemlike_plugin_t::count_caption(std::int32_t text_id) const {
    char text[256];
    std::snprintf(text, sizeof text, "%s %u/%u", data::text_table().get(0, text_id).c_str(),
                  static_cast<unsigned>(list_.items().size()),
                  static_cast<unsigned>(list_.limit()));
    return text;
}

}  // namespace vessik::camp
