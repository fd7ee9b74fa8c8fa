// The paged lists over one of the game data's item lists (belongings,
// storage, delivery): a row per entry of the page, remembering the list and
// the entry's index when the list was filled, and the plugin that pages,
// organises and titles such a list. The concrete lists make their own row
// class for each entry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"
#include "data/items/item_list.h"
#include "data/items/item_selection.h"

namespace vessik::camp {

// A view of one of the three item lists (decoded first).
data::item_list_t item_list_of(data::item_group_t group);

// A row of a paged item list: the item, its list and its index there.
class packed_items_item_data_t : public item_data_t {
public:
    packed_items_item_data_t(system_t& system, const data::item_t& item, data::item_group_t group,
                             std::int32_t index)
        : item_data_t(system, item), group(group), index(index) {}

    bool enabled() const override { return true; }
    // The item's previews: stat mode 1 (3 on the belongings: equip or
    // unequip by owner), then its balloon entry.
    void focus(focus_list_t& focus) const override;

    // The list the row's item lives in.
    data::item_list_t list() const { return item_list_of(group); }
    // The entry at the row's index now, or null when the list is shorter.
    const data::item_t* entry() const;
    std::int32_t belongings_index() const override {
        return group == data::item_group_t::items ? index : -1;
    }

    data::item_group_t group;
    std::int32_t index;
};

// A row of the belongings.
class belongings_item_data_t : public packed_items_item_data_t {
public:
    belongings_item_data_t(system_t& system, const data::item_t& item, std::int32_t index)
        : packed_items_item_data_t(system, item, data::item_group_t::items, index) {}
};

// The paged list over one item list: ten entries a page, the page caption
// on the right of the title, and the list organised for the player.
class packed_itemlike_plugin_t : public itemlike_plugin_t,
                                 public organizable_t,
                                 public paged_item_plugin_t {
public:
    packed_itemlike_plugin_t(system_t& system, data::item_group_t group);

    std::int32_t visible_rows() override;
    std::string title_right() override { return caption(); }
    std::string row_prefix() override { return "{00}{00}"; }
    // One row per entry of the page (made by make_row), then the page
    // buttons.
    void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
    bool paged() override { return paged_item_plugin_t::paged; }
    std::int32_t page() override { return paged_item_plugin_t::page; }
    std::int32_t page_count() override { return paged_item_plugin_t::page_count; }
    bool turn_page(std::int32_t direction, bool clamp) override { return turn(direction, clamp); }
    void set_extra_row(bool extra) override { extra_row = extra; }

    bool cannot_organise() override { return false; }
    data::item_list_t* target_list() override;
    void organise() override;

    // The row of the list entry at `index`.
    virtual std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                      std::int32_t index) = 0;
    // "%s %u/%u": text 0:text_id, the list's entries and its count limit.
    std::string count_caption(std::int32_t text_id) const;

    data::item_group_t group;

private:
    data::item_list_t list_;
};

// The paged list over the belongings.
class belongings_plugin_t : public packed_itemlike_plugin_t {
public:
    explicit belongings_plugin_t(system_t& system)
        : packed_itemlike_plugin_t(system, data::item_group_t::items) {}
    bool number_registers_shortcut() override { return true; }
};

}  // namespace vessik::camp
