// What the shop's two trade lists share: the trade row (an item with a unit
// price: positive the party receives money, negative it pays, 0 it cannot
// trade), the paged trade list and the quantity submenu that opens beside
// the chosen row, offers the quantities from the largest down to 1 and a
// cancel row, and carries out the trade.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_menu.h"
#include "camp/lists/itemlike_plugin.h"

namespace vessik::camp {

class trade_submenu_t;

class trade_row_t : public item_data_t {
public:
    trade_row_t(system_t& system, const data::item_t& item, std::int32_t price)
        : item_data_t(system, item), price(price) {}

    void focus(focus_list_t& focus) const override { show_info(focus, status_mode()); }
    // The money viewer previews the price, then the item row's own focus.
    void show_info(focus_list_t& focus, std::int32_t mode) const override;
    // The same for n units.
    void show_quantity_info(focus_list_t& focus, std::int32_t n) const;
    // The status panel's preview mode of the side (3 buying, 1 selling).
    virtual std::int32_t status_mode() const = 0;
    // Opens the side's quantity submenu beside the list's cursor row:
    // "se001" when it offers quantities, "se003" when it shows a message or
    // could not be made. 0 made (the input consumed), -1 not.
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const final;
    // The side's quantity submenu over a copy of this row, opened from
    // `list` at `anchor`; null when it could not be made.
    virtual std::shared_ptr<trade_submenu_t> make_submenu(itemlike_menu_t& list,
                                                          menu_node_t::position_t anchor) const = 0;

    std::int32_t price;
};

// The paged trade list.
class trade_plugin_t : public itemlike_plugin_t, public paged_item_plugin_t {
public:
    using itemlike_plugin_t::itemlike_plugin_t;

    std::int32_t visible_rows() override;
    // Both sides place their list at x = (1280 - width) / 2 - 50, y = 133.
    void place(menu_node_t::position_t* position) override;
    std::string title() override { return {}; }
    std::string title_right() override { return caption(); }
    std::string row_prefix() override { return "{00}{00}"; }
    bool has_close_row() override { return true; }
    bool paged() override { return paged_item_plugin_t::paged; }
    std::int32_t page() override { return paged_item_plugin_t::page; }
    std::int32_t page_count() override { return paged_item_plugin_t::page_count; }
    bool turn_page(std::int32_t direction, bool clamp) override { return turn(direction, clamp); }
    void set_extra_row(bool extra) override { extra_row = extra; }
};

// The quantity submenu over a copy of the chosen trade row.
class trade_submenu_t : public menu_node_t {
public:
    // The cancel row's value is true; a message row has none.
    static constexpr std::int32_t kCancelText = 41;
    static constexpr std::int32_t kQuantityRows = 10;

    trade_submenu_t(const std::shared_ptr<trade_submenu_t>& self, system_t& system,
                    const path_t& parent_path, std::unique_ptr<trade_row_t> row, position_t anchor);

    void row_captions(const any::CAny* payload, captions_t& captions) override;
    // The cancel row closes the submenu with "se002", a message row closes
    // it silently, a quantity row trades that many.
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) final;

    std::unique_ptr<trade_row_t> row;
    position_t anchor;

protected:
    // Makes the widget with `look` and kQuantityRows visible rows: one
    // white message row without a value at the default place when
    // `message` is not 0; else, at the anchor, the quantities from
    // `maximum` down to 1 with the format text (or the confirmation text
    // alone when the maximum is 1 and it is given) and the cancel row, the
    // cursor on quantity 1, or on the largest with Ctrl held.
    void make_quantity_menu(std::int32_t look, std::int32_t message, std::int32_t maximum,
                            std::int32_t format_text, std::int32_t confirmation_text);
    // Carries out the trade of n units (n >= 1).
    virtual void trade(std::int32_t n, const inputter::state_t& state) = 0;
    // Sets and shows the new amount when it differs from `start`; true then.
    bool commit_money(std::int64_t start, std::int64_t money);
};

// Set when the newest trade submenu offered quantities (not a message).
bool quantity_offered();
void reset_quantity_offered_for_testing();

}  // namespace vessik::camp
