// The belongings list and the action menu that opens beside a chosen
// belonging: use (or the item-use list a readable item opens), equip or
// unequip, and inside a battle the three throws and dropping. Every action
// goes through the item and status interface; a result of 0 or more
// writes the automatic save before the menus react to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camp/lists/itemlike_submenu.h"
#include "camp/lists/packed_plugin.h"

namespace vessik::camp {

class belongings_menu_t : public itemlike_submenu_ex {
public:
    static constexpr std::int32_t kClose = 41;
    static constexpr std::int32_t kUse = 81;
    static constexpr std::int32_t kEquip = 82;
    static constexpr std::int32_t kUnequip = 83;
    static constexpr std::int32_t kThrow = 84;  // throw modes 0, 1, 2: 84, 85, 86
    static constexpr std::int32_t kDrop = 87;
    static constexpr std::int32_t kRowPitch = 24;   // the action menu's row height
    static constexpr std::int32_t kLowestRow = 14;  // opening rows from here on raise it fully

    // A belonging; deciding it opens the action menu beside it.
    class data_t : public belongings_item_data_t {
    public:
        using belongings_item_data_t::belongings_item_data_t;
        void focus(focus_list_t& focus) const override { show_info(focus, 3); }
        std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                            const inputter::state_t& state, bool pointer) const override;
        std::unique_ptr<itemlike_data_t> clone() const override {
            return std::make_unique<data_t>(*this);
        }
    };

    class plugin_t : public belongings_plugin_t {
    public:
        // mode: 33 from the camp, 34 from the other facilities.
        plugin_t(system_t& system, std::int32_t mode);
        // "%s %u/%u": text 0:mode, the belongings' count and their limit.
        std::string title() override { return count_caption(mode); }
        bool has_close_row() override { return true; }
        std::unique_ptr<itemlike_data_t> make_row(const data::item_t& entry,
                                                  std::int32_t index) override {
            return std::make_unique<data_t>(*system, entry, index);
        }

        std::int32_t mode;
    };

    // `anchor`: beside the chosen row of the list; `opening_row`: that
    // row's index within the list's visible page.
    belongings_menu_t(const std::shared_ptr<belongings_menu_t>& self, system_t& system,
                      const path_t& parent_path, const data_t& row, std::int32_t opening_row,
                      position_t anchor);

    void build() override;
    // Equipment rows depend on the player: rebuilt; otherwise the cursor's
    // panels refresh.
    void on_switch_player(std::int32_t player) override;

    // The belonging the menu acts on, as it was when the menu opened.
    const data_t& belonging() const { return static_cast<const data_t&>(row()); }

    // 0 none, 1 equip, 2 unequip, 3 use: which first row is enabled.
    std::int32_t default_action = 0;
    std::int32_t opening_row;
    position_t anchor;
    // Where the last build put the menu: the anchor, raised for low rows.
    position_t placed;
    bool light_refresh = true;
    // The (code, enabled) rows of the last build.
    std::vector<std::pair<std::int32_t, bool>> actions;

protected:
    // The action of `code` (negative for a grey row); an io_t::result_id.
    std::int32_t on_code(std::int32_t code, const inputter::state_t& state, bool pointer) override;
    void focus_code(std::int32_t code, focus_list_t& focus) override;

private:
    std::int32_t use(const inputter::state_t& state);

    // The item's balloon entry, kept while the menu lives.
    std::shared_ptr<const void> item_entry_;
};

}  // namespace vessik::camp
