// The rows of the camp's lists. An item-like row answers its label, its
// right-hand text, whether it can be chosen and its colour, fills the focus
// list while it has the cursor (the previews and balloon contents live as
// long as the row keeps it) and says what deciding it does. The menu owns
// its rows through their payloads: a body holding the row and its enabled
// flag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "camp/nodes/menu_node.h"
#include "core/any.h"
#include "data/items/item.h"
#include "ui/menu_widget.h"

namespace vessik::camp {

class itemlike_menu_t;
using focus_list_t = menu_node_t::captions_t;

class itemlike_data_t {
public:
    virtual ~itemlike_data_t() = default;

    // (item id, modifier) of the shortcut the row stands for.
    virtual std::pair<std::int32_t, std::int32_t> shortcut_key() const = 0;
    virtual std::string label() const = 0;
    virtual std::string right_text() const = 0;
    virtual bool enabled() const = 0;
    virtual bool highlighted() const { return false; }
    virtual bool can_register_shortcut() const { return false; }
    // White when enabled, grey when not.
    virtual std::uint32_t text_colour(bool enabled) const;
    // Fills the focus list; `mode` is the first stat-preview mode.
    virtual void show_info(focus_list_t& focus, std::int32_t mode) const = 0;
    virtual void focus(focus_list_t& focus) const = 0;
    virtual void preview_mode(std::int32_t* mode) const;
    // An io_t::result_id, or -1 when nothing was done.
    virtual std::int32_t decide(itemlike_menu_t& menu, widget::menu::menu_t::item_t& item,
                                const inputter::state_t& state, bool pointer) const = 0;
    virtual std::unique_ptr<itemlike_data_t> clone() const = 0;
};

// What an item-like row's menu value holds: the row and its enabled flag.
using row_payload_t = std::pair<std::shared_ptr<const itemlike_data_t>, bool>;
// The row a menu value holds, or null for any other value.
const row_payload_t* row_of(const any::CAny* payload);

// Adds the row to the widget (label left, right text right, the row's
// colour, flags 0x1A when highlighted); the widget owns it from then on.
void add_item_row(widget::menu::menu_t& menu, std::unique_ptr<itemlike_data_t> row);

// The preview of what the use of `item` (a consumable) does to the
// modifier of the player's worn weapon or armour, when the change is
// visible on the status panel.
void add_use_modifier_preview(system_t& system, const data::item_t& item, focus_list_t& focus);

// A row showing an item of the game data.
class item_data_t : public itemlike_data_t {
public:
    item_data_t(system_t& system, const data::item_t& item);
    item_data_t(const item_data_t& other);

    std::pair<std::int32_t, std::int32_t> shortcut_key() const override;
    // "{%02x}" with the owner's icon, then the item's label with its icon.
    std::string label() const override;
    // "x%d" for a stack of several, or of one when its master stacks;
    // nothing for equipment.
    std::string right_text() const override;
    bool can_register_shortcut() const override;
    // The previews of the item while the row is focused: the cells its use
    // reaches, the change its use makes to the player's equipped piece, the
    // stats with the item equipped (by `mode`: 1 equipped in its place, 2
    // the worn entry as it is, 3 one of those by owner, -m its modifier
    // raised by m), then its balloon entry. An unidentified item shows only
    // its balloon entry.
    void show_info(focus_list_t& focus, std::int32_t mode) const override;
    // The row's index on the belongings, or -1 for a row of another list or
    // of none.
    virtual std::int32_t belongings_index() const { return -1; }

    system_t* system;  // not owned
    data::item_t item;

private:
    void show_use_targets(focus_list_t& focus) const;
    void show_equipment_stats(focus_list_t& focus, std::int32_t mode) const;
};

}  // namespace vessik::camp
