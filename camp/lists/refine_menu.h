// The refinery's refinement: the belongings with the weapons whose modifier
// can still rise in white, and the sub-menu a weapon opens beside it: how
// many steps it can be raised by as far as the money reaches, and back.
// Choosing a step count raises the modifier, pays the steps actually made,
// marks the refinery used and flashes the screen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "camp/lists/itemlike_submenu.h"
#include "camp/lists/trade_menu.h"
#include "data/items/item_list.h"

namespace vessik::camp {

// Step count k -> (the level the step reaches, minus the price of k steps).
using refine_steps_t = std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>>;
// The steps the item can take for `money` (every step with show_all);
// false without a master record or when the modifier is at the top.
bool fill_refine_steps(const data::item_t& item, std::int32_t money, bool show_all,
                       refine_steps_t& steps);

class refine_row_t : public item_data_t {
public:
    refine_row_t(system_t& system, const data::item_t& item, data::item_list_t list,
                 std::int32_t index)
        : item_data_t(system, item), list(list), index(index) {}

    bool enabled() const override { return true; }
    // White for a weapon whose modifier can rise, else grey.
    std::uint32_t text_colour(bool enabled) const override;
    // For such a weapon: the status with +1, its balloon with +1 and the
    // price of one step.
    void show_info(focus_list_t& focus, std::int32_t mode) const override;
    void focus(focus_list_t& focus) const override { show_info(focus, 0); }
    // Opens the refinement sub-menu beside the row.
    std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                        const inputter::state_t& state, bool pointer) const override;
    std::unique_ptr<itemlike_data_t> clone() const override;

    // A weapon the io lets rise by one.
    bool can_rise() const;

    mutable data::item_list_t list;  // the belongings
    std::int32_t index;              // the item's index when the list was filled
};

class refine_plugin_t : public trade_plugin_t {
public:
    static constexpr std::int32_t kTitleText = 42;

    explicit refine_plugin_t(system_t& system);

    std::int32_t menu_width() override { return 399; }
    // "%s %u/%u": text 42, the belongings' entries and their limit.
    std::string title() override;
    std::string title_right() override { return {}; }
    void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) override;

private:
    data::item_list_t belongings_;
    // The status panel underlines the stat refinement raises.
    std::shared_ptr<const void> mark_;
};

class refine_menu_t : public itemlike_submenu_t {
public:
    static constexpr std::int32_t kStepsText = 117;
    static constexpr std::int32_t kBackText = 41;
    static constexpr std::int32_t kVisibleRows = 10;

    refine_menu_t(const std::shared_ptr<refine_menu_t>& self, system_t& system,
                  const path_t& parent_path, const refine_row_t& row, position_t position);

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;

    const refine_row_t& refine_row() const { return static_cast<const refine_row_t&>(row()); }

    refine_steps_t steps;
    position_t position;
    // Whether the menu lists steps (not only a message).
    bool listed = false;
    std::int32_t message = 0;
    std::shared_ptr<const void> item_entry;
};

}  // namespace vessik::camp
