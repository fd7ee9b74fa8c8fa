// What a camp list does: which rows it shows, how many, where, with which
// title and headers, whether it pages, what a command row's decide does.
// Every list of the camp is one item-like menu over a plugin. The paged
// lists share one paging state; the lists that can be organised answer
// the organise operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "camp/nodes/menu_node.h"
#include "data/items/item_list.h"
#include "ui/menu_widget.h"

namespace vessik::camp {

class itemlike_menu_t;

class itemlike_plugin_t {
public:
    explicit itemlike_plugin_t(system_t& system) : system(&system) {}
    virtual ~itemlike_plugin_t() = default;

    virtual std::int32_t visible_rows() { return 15; }
    virtual std::int32_t menu_width() { return 337; }
    // May change the menu's position (the node's default place).
    virtual void place(menu_node_t::position_t*) {}
    virtual std::string title() = 0;
    virtual std::string title_right() { return {}; }
    virtual std::string header_left() { return {}; }
    virtual std::string header_right() { return {}; }
    // Put in front of the texts of the rows the menu adds itself.
    virtual std::string row_prefix() { return {}; }
    virtual std::int32_t empty_text_id() { return 127; }
    virtual void build_rows(widget::menu::menu_t& widget, itemlike_menu_t& menu) = 0;
    // The first cursor row; -1 leaves it to the menu.
    virtual std::int32_t initial_row() { return -1; }
    virtual bool has_close_row() { return false; }
    // When the active player changes: true rebuilds the rows, false only
    // refreshes the widget.
    virtual bool rebuild_on_switch(itemlike_menu_t&) { return false; }
    // A shortcut key decides the row of its slot (row k for slot k).
    virtual bool number_picks_row() { return false; }
    // A shortcut key opens the registration of the focused row on its slot.
    virtual bool number_registers_shortcut() { return false; }
    virtual bool shows_balloon() { return true; }
    // In battle the balloon shows with a bokeh behind it.
    virtual bool balloon_with_bokeh();
    virtual bool paged() { return false; }
    virtual std::int32_t page() { return 0; }
    virtual std::int32_t page_count() { return 1; }
    // direction < 0 back, > 0 forward; clamp (a held key's repeat) stops at
    // the ends instead of wrapping. True for any non-zero direction.
    virtual bool turn_page(std::int32_t, bool) { return false; }
    virtual void set_extra_row(bool) {}
    // Where the cursor goes after a rebuild: last asks for the last item
    // row, otherwise the row-th item row.
    virtual std::int32_t map_cursor(itemlike_menu_t&, bool, std::int32_t row) { return row; }
    // With sort mode 3: 0 organise when the list can be, 2 always, other
    // values never (the organise row is offered instead).
    virtual std::int32_t organise_policy() { return 0; }
    // A decide on a row of the list's own that is no item (`code` its text
    // id, negative when the row is disabled): an io_t::result_id, or -2
    // when not handled. A disabled row buzzes and stays.
    virtual std::int32_t decide_command(std::int32_t code, const inputter::state_t& state,
                                        itemlike_menu_t& menu);
    // An io_t::result_id, or -2 when the item-like menu keeps its own.
    virtual std::int32_t after_decide(const inputter::state_t&) { return -2; }

    system_t* system;  // not owned
};

// A list that can be organised (sorted).
class organizable_t {
public:
    virtual ~organizable_t() = default;
    // Whether the list cannot be organised.
    virtual bool cannot_organise() = 0;
    // The list to sort, its saved bytes marked stale; null when none.
    virtual data::item_list_t* target_list() = 0;
    virtual void organise() = 0;
};

// The paging state of the paged lists: ten entries a page.
class paged_item_plugin_t {
public:
    static constexpr std::int32_t kRowsPerPage = 10;

    // Sets the page count for `entries` and clamps the page; answers the
    // first and the end index of the page's entries.
    std::pair<std::size_t, std::size_t> page_range(std::size_t entries);
    bool turn(std::int32_t direction, bool clamp);
    // 10, plus 1 outside battle, plus 1 with the extra row.
    std::int32_t rows(bool in_battle) const;
    // Text 191 (one page) or 192 formatted with (page + 1, page count);
    // nothing when not paged.
    std::string caption() const;
    // Two page buttons when paged with two or more pages, else none.
    void update_arrows(widget::menu::menu_t& widget) const;

    std::int32_t page = 0;
    std::int32_t page_count = 1;
    bool paged = true;
    bool extra_row = true;
    std::weak_ptr<itemlike_menu_t> owner;
};

}  // namespace vessik::camp
