// The shop selling its wares to the party: the list of the wares with their
// price and how many the party holds, and the quantity submenu that adds
// the wares the party can afford and carry. One-time wares set a bit of
// "ivalue" 17 instead of adding an item; the storage expansion also raises
// the storage's size.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "camp/lists/trade_menu.h"

namespace vessik::camp {

class sell_row_t : public trade_row_t {
public:
    // `price` is the negated unit price.
    using trade_row_t::trade_row_t;

    std::string right_text() const override;
    bool enabled() const override { return price < 0; }
    std::int32_t status_mode() const override { return 1; }
    std::shared_ptr<trade_submenu_t> make_submenu(itemlike_menu_t& list,
                                                  menu_node_t::position_t anchor) const override;
    // A plain sales row (without the held counts).
    std::unique_ptr<itemlike_data_t> clone() const override;

    // How many of each item id the belongings hold; set while the list
    // shows the row (the fill owns the map).
    const std::map<std::int32_t, std::uint32_t>* owned_counts = nullptr;
};

class sell_plugin_t : public trade_plugin_t {
public:
    // mode: 0 money, 1 and 2 the other currencies; a shop's own kind takes
    // its place.
    sell_plugin_t(system_t& system, std::int32_t mode);

    std::int32_t menu_width() override { return 462; }
    std::string header_left() override;
    std::string header_right() override;
    void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;

    std::int32_t mode;

private:
    std::map<std::int32_t, std::uint32_t> owned_counts_;
};

class sell_submenu_t : public trade_submenu_t {
public:
    static constexpr std::int32_t kFullText = 112;
    static constexpr std::int32_t kStorageExpandedText = 174;

    sell_submenu_t(const std::shared_ptr<sell_submenu_t>& self, system_t& system,
                   const path_t& parent_path, std::unique_ptr<sell_row_t> row, position_t anchor);

    void build() override;

private:
    // Buys n units one at a time while the money lasts and the belongings
    // take them; a special ware once.
    void trade(std::int32_t n, const inputter::state_t& state) override;
};

}  // namespace vessik::camp
