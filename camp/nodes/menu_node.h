// The camp menu protocol: a camp node with a menu widget. Every camp menu
// builds its widget through make_menu, receives the widget's decide,
// cancel, cursor, key and activation events through its operations, keeps
// the display requests of the row under the cursor, remembers its cursor
// and scroll position across rebuilds, and finishes through apply_result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "camp/nodes/node.h"
#include "core/any.h"
#include "core/suicider.h"
#include "ui/menu_widget.h"

namespace vessik::camp {

namespace position_restorer_t {

// A menu's scroll offset, cursor row and page, saved before a rebuild.
struct store_t {
    float offset;      // NaN: nothing saved
    std::int32_t row;  // 0x80000000: none
    std::int32_t page;
    std::int32_t page_count;

    static store_t empty();
};

}  // namespace position_restorer_t

class menu_node_t;

// The paging of a list menu (item-like menus answer it through their
// plugin): which page shows, how many there are, and where the cursor goes
// on a page (last: the last page; row -1: the last row).
class pager_i {
public:
    virtual ~pager_i() = default;
    virtual bool paged() const = 0;
    virtual std::int32_t page() const = 0;
    virtual std::int32_t page_count() const = 0;
    virtual std::int32_t map_cursor(menu_node_t& node, bool last, std::int32_t row) = 0;
};

class menu_node_t : public node_t, public on_switch_player_t, public suicider::has_on_suicide {
public:
    using menu_ptr = std::shared_ptr<widget::menu::menu_t>;
    using captions_t = std::vector<std::shared_ptr<const void>>;
    using fill_t = std::function<void(widget::menu::menu_t&, position_restorer_t::store_t&)>;
    static constexpr std::int32_t kDefault = static_cast<std::int32_t>(0x80000000u);

    struct position_t {
        std::int32_t x = kDefault;
        std::int32_t y = kDefault;
    };

    menu_node_t(const std::shared_ptr<menu_node_t>& self, system_t& system,
                const path_t& parent_path);
    ~menu_node_t() override;

    // Registers the widget with the system's draw and input lists; the
    // first start also hands the node to the system.
    void start(bool first) override;
    void rebuild() override;
    // Runs the widget's cursor callback again for the current cursor.
    void refocus() override;
    // x of a child menu beside this one.
    virtual float child_x(float x, float width, float dx) const { return x + width + dx; }
    // (Re)makes the menu through make_menu.
    virtual void build() = 0;
    // An input id to use instead of the widget's own mapping; 0 keeps it.
    virtual std::int32_t filter_input(std::int32_t input, bool repeat, bool pointer);
    // An operation with no role in the camp core.
    virtual void unused_operation(std::int32_t) {}
    virtual void decide(widget::menu::menu_t::item_t* item, const any::CAny* payload,
                        const inputter::state_t& state, bool pointer) = 0;
    // Plays "se002", consumes the input and closes this node.
    virtual void cancel(const inputter::state_t& state, bool pointer);
    // Fills the captions of the row under the cursor.
    virtual void row_captions(const any::CAny* payload, captions_t& captions);
    virtual void menu_made(widget::menu::menu_t* menu);

    void on_switch_player(std::int32_t player) override;
    void on_suicide(bool by_teardown) override;

    // look: the text size; rows: the visible rows (-1 all); width negative
    // fits the contents; style: 0 plain, 1 list, 2 confirmation (the widget
    // has no styles yet, so it is kept only by the caller). Empty when the
    // widget could not be made.
    menu_ptr make_menu(std::int32_t look, position_t position, std::int32_t rows,
                       std::int32_t width, std::int32_t style, const fill_t& fill);
    menu_ptr make_menu(const fill_t& fill);

    // Applies a result of the item actions: 0 to 6 consume the input and
    // answer true; any other value answers false and leaves the input.
    bool apply_result(std::int32_t result, const inputter::state_t& state);

    // The payload of the widget's requested row (the cursor row when none
    // is requested), or null.
    const any::CAny* focused_payload();

    // Item-like menus answer their plugin's paging.
    virtual pager_i* pager() { return nullptr; }

    bool listener_pending = true;
    // Whether make_menu makes a widget with a second (right-hand) column.
    bool two_columns = false;
    menu_ptr menu;
    position_restorer_t::store_t saved = position_restorer_t::store_t::empty();
    captions_t captions;

private:
    void release_captions();
    void wire(widget::menu::menu_t& widget);
    void restore_position(widget::menu::menu_t& widget,
                          const position_restorer_t::store_t& previous);
};

// The position of the node's menu: the empty record without a menu.
position_restorer_t::store_t menu_layout(menu_node_t& node, widget::menu::menu_t* menu);

// The place of a small menu opened beside the menu of the node at the end
// of `parent_path`: x = that menu's child_x over its left and width less 7,
// y = 133, rounded half to even; the default place when the opener is gone
// or has no widget.
menu_node_t::position_t child_position(const path_t& parent_path);

}  // namespace vessik::camp
