// The camp's one list menu: a menu node showing a plugin's rows, with the
// balloon shown while it lives, page turns, the organise row and the
// empty-list and close rows; a decide on an enabled row goes to the row's
// own decide and its result to the menu protocol.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/lists/itemlike_data.h"
#include "camp/lists/itemlike_plugin.h"
#include "camp/nodes/menu_node.h"

namespace vessik::camp {

// What a decide on an enabled row answers: the row's own result, or (for
// the item sub-menus the shortcut list opens) the close of the whole menu
// chain for every result but "nothing done".
enum class decide_handler_t { standard, closes_chain };

class itemlike_menu_t : public menu_node_t, public pager_i {
public:
    // Values of the rows the menu adds itself.
    static constexpr std::int32_t kCloseRow = 41;
    static constexpr std::int32_t kOrganiseRow = 49;
    static constexpr std::int32_t kEmptyRow = 127;

    itemlike_menu_t(const std::shared_ptr<itemlike_menu_t>& self, system_t& system,
                    const path_t& parent_path, std::unique_ptr<itemlike_plugin_t> plugin,
                    decide_handler_t handler = decide_handler_t::standard);
    ~itemlike_menu_t() override;

    void build() override;
    void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                const inputter::state_t& state, bool pointer) override;
    void cancel(const inputter::state_t& state, bool pointer) override;
    void row_captions(const any::CAny* payload, captions_t& captions) override;
    pager_i* pager() override { return this; }
    // Rebuilds the rows when the plugin asks for it, else refreshes.
    void on_switch_player(std::int32_t player) override;

    bool paged() const override { return plugin_->paged(); }
    std::int32_t page() const override { return plugin_->page(); }
    std::int32_t page_count() const override { return plugin_->page_count(); }
    std::int32_t map_cursor(menu_node_t& node, bool last, std::int32_t row) override;

    // A page request (-1 back, +1 forward); false when not handled.
    bool request_page(std::int32_t direction, bool repeat);
    // Sorts the target list for the player, without sound.
    void organise_now();
    // Whether the organise row shows at the last build.
    bool organise_offered() const { return organise_row_; }

    // A slot's shortcut key pressed while the list is shown: registers the
    // focused row on the slot or picks the slot's row, as the plugin says.
    void shortcut_key(std::int32_t slot, const inputter::state_t& state);

    itemlike_plugin_t& plugin() { return *plugin_; }
    position_t position() const { return position_; }

private:
    organizable_t* organizable() { return dynamic_cast<organizable_t*>(plugin_.get()); }
    void fill(widget::menu::menu_t& widget, position_restorer_t::store_t& store);
    void finish(std::int32_t result, const inputter::state_t& state);

    std::unique_ptr<itemlike_plugin_t> plugin_;
    decide_handler_t handler_;
    std::shared_ptr<const void> balloon_handle_;
    std::shared_ptr<inputter::node_t> number_keys_;
    position_t position_;
    bool cannot_organise_ = true;
    bool keep_cursor_ = false;
    bool organise_row_ = false;
    bool header_ = false;
};

// Makes an item-like menu over the plugin, opened from `owner`, answering
// its rows' results as the handler says; false when it could not be made
// (the plugin goes with it).
bool make_itemlike_menu(menu_node_t& owner, std::unique_ptr<itemlike_plugin_t> plugin,
                        decide_handler_t handler = decide_handler_t::standard);

// Where a menu opened over one of the list's rows stands: a little left of
// the list's right edge, `rows_down` rows below the list's top.
menu_node_t::position_t beside_list_row(itemlike_menu_t& list, std::int32_t rows_down);

// Whether either Control key is down: the lists take it as "all of them"
// (the whole stack moved, the quantity submenu opening at its largest).
bool control_held();

}  // namespace vessik::camp
