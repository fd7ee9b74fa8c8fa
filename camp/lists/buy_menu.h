// The shop buying the party's belongings: the list of the belongings with
// the price the shop pays for each, and the quantity submenu that sells
// them, stack after stack of one item, for money up to the money limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/lists/trade_menu.h"
#include "data/items/item_list.h"

namespace vessik::camp {

class buy_row_t : public trade_row_t {
public:
    buy_row_t(system_t& system, const data::item_t& item, std::int32_t price,
              data::item_list_t list, std::int32_t index)
        : trade_row_t(system, item, price), list(list), index(index) {}

    // "%6d" with the price for equipment, "x%d %6d" with the count before.
    std::string right_text() const override;
    bool enabled() const override { return price > 0; }
    std::int32_t status_mode() const override { return 3; }
    std::shared_ptr<trade_submenu_t> make_submenu(itemlike_menu_t& list,
                                                  menu_node_t::position_t anchor) const override;
    std::unique_ptr<itemlike_data_t> clone() const override;

    data::item_list_t list;  // the belongings
    std::int32_t index;      // the item's index when the list was filled
};

class buy_plugin_t : public trade_plugin_t, public organizable_t {
public:
    static constexpr std::int32_t kHeaderText = 44;
    static constexpr std::int32_t kHeaderRightText = 131;

    explicit buy_plugin_t(system_t& system);

    std::int32_t menu_width() override { return 399; }
    // "%s %u/%u": text 44, the belongings' entries and their limit.
    std::string header_left() override;
    std::string header_right() override;
    void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;
    // The last item row when asked for the last; otherwise the old row when
    // it still holds an item row or the organise row, else -1.
    std::int32_t map_cursor(itemlike_menu_t& menu, bool last, std::int32_t row) override;

    bool cannot_organise() override { return false; }
    data::item_list_t* target_list() override;
    void organise() override;

private:
    data::item_list_t belongings_;
};

class buy_submenu_t : public trade_submenu_t {
public:
    static constexpr std::int32_t kNoneHeldText = 113;
    static constexpr std::int32_t kMoneyLimitText = 109;
    static constexpr std::int32_t kQuantityText = 116;
    static constexpr std::int32_t kConfirmText = 165;

    buy_submenu_t(const std::shared_ptr<buy_submenu_t>& self, system_t& system,
                  const path_t& parent_path, std::unique_ptr<buy_row_t> row, position_t anchor);

    void build() override;

private:
    // Sells n units, stack after stack of the item, while the money stays
    // within the limit.
    void trade(std::int32_t n, const inputter::state_t& state) override;

    buy_row_t& buy_row() { return static_cast<buy_row_t&>(*row); }
};

// The money limit: configuration integer 9 (99,999,999).
std::int32_t money_limit();

}  // namespace vessik::camp
