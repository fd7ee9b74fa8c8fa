// The camp menu protocol.
#include "camp/nodes/menu_node.h"

#include <cmath>
#include <limits>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/nodes/menu_stack.h"
#include "core/rounding.h"
#include "data/data_io.h"
#include "ui/grid_menu.h"

namespace vessik::camp {

namespace position_restorer_t {

// The NaN offset fails the "offset >= 0" test in make_menu, and the kDefault row fails the test in
// the on_activity callback, so an empty record causes neither a restore nor a rebuild.
store_t store_t::empty() {
    return {std::numeric_limits<float>::quiet_NaN(), menu_node_t::kDefault, 0, 1};
}

}  // namespace position_restorer_t

namespace {

using widget::menu::menu_t;

constexpr std::int32_t kMenuDrawOrder = 0x7FFFFF81;
constexpr const char* kIconSheet = "battle\\bt_icons16";

// The row a widget's requested row stands for: the cursor row when none is
// requested, the last row for a negative request (as the widget takes it).
std::int32_t requested_row(menu_t& widget) {
    // The pending request comes before the cursor because restore_position only sets pending
    // fields: a position saved before the widget has applied them would otherwise lose the
    // restored row. With 5 rows a request of -1 means row 4.
    const std::int32_t requested = widget.pending_cursor_row;
    if (requested == menu_t::kNoRow) return widget.grid().GetCursor().row;
    if (requested < 0) return widget.row_count() - 1;
    return requested;
}

}  // namespace

// Without a pager the page fields keep their empty values, page 0 of 1.
position_restorer_t::store_t menu_layout(menu_node_t& node, menu_t* menu) {
    position_restorer_t::store_t store = position_restorer_t::store_t::empty();
    if (menu == nullptr) return store;
    store.offset = menu->scroll_position();
    store.row = requested_row(*menu);
    if (pager_i* pager = node.pager()) {
        store.page = pager->page();
        store.page_count = pager->page_count();
    }
    return store;
}

menu_node_t::position_t child_position(const path_t& parent_path) {
    constexpr float kInset = -7.0f;
    constexpr float kChildY = 133.0f;
    menu_node_t::position_t at;
    if (parent_path.empty()) return at;
    auto* owner = dynamic_cast<menu_node_t*>(parent_path.back().lock().get());
    if (owner == nullptr || !owner->menu) return at;
    const menu2::CMenu2& grid = owner->menu->grid();
    // With the default child_x, an opener at x 100 and 200 wide gives 100 + 200 - 7 = 293, so the
    // child overlaps its edge by 7.
    at.x = static_cast<std::int32_t>(
        round_half_even_float(owner->child_x(grid.x(), grid.width(), kInset)));
    at.y = static_cast<std::int32_t>(round_half_even_float(kChildY));
    return at;
}

menu_node_t::menu_node_t(const std::shared_ptr<menu_node_t>& self, system_t& system,
                         const path_t& parent_path)
    : node_t(self, system, parent_path) {}

menu_node_t::~menu_node_t() {
    release_captions();
    menu.reset();
}

// Hands each caption to the system for a later release instead of dropping it on the spot. The
// moved-from entries are then cleared, so a second call finds nothing to do.
void menu_node_t::release_captions() {
    for (auto& caption : captions) system->defer_release(std::move(caption));
    captions.clear();
}

// Runs for each widget that make_menu makes, since a rebuilt widget has to be registered anew. The
// node itself is started only the first time.
void menu_node_t::start(bool first) {
    if (menu) {
        system->draw_tree().add(menu);
        system->inputters().add(menu);
    }
    if (first) node_t::start(true);
}

void menu_node_t::rebuild() {
    if (menu) {
        // make_menu picks this record up during build() and restores from it.
        saved = menu_layout(*this, menu.get());
        if (saved.row == kDefault) menu.reset();
    }
    build();
}

void menu_node_t::refocus() {
    if (menu && menu->grid().on_cursor_moved) menu->notify_cursor();
}

std::int32_t menu_node_t::filter_input(std::int32_t, bool, bool) {
    return 0;
}

void menu_node_t::cancel(const inputter::state_t& state, bool) {
    app::shell_sound().play_system_sound("se002");
    state.consume();
    node_suicide(this);
}

void menu_node_t::row_captions(const any::CAny*, captions_t&) {}

void menu_node_t::menu_made(menu_t*) {}

// Runs the cursor callback again, so the captions are made afresh after the switch.
void menu_node_t::on_switch_player(std::int32_t) {
    refocus();
}

// Frees the captions and the widget at once, although shared pointers may keep the node itself
// alive longer. The callbacks therefore have to allow for a null menu.
void menu_node_t::on_suicide(bool) {
    release_captions();
    menu.reset();
}

menu_node_t::menu_ptr menu_node_t::make_menu(const fill_t& fill) {
    return make_menu(25, {}, -1, -1, 0, fill);
}

menu_node_t::menu_ptr menu_node_t::make_menu(std::int32_t look, position_t position,
                                             std::int32_t rows, std::int32_t width,
                                             std::int32_t /*style*/, const fill_t& fill) {
    // Only the first make registers the node, so rebuilds do not add it to the listeners again.
    if (listener_pending) {
        listener_pending = false;
        if (auto self = std::static_pointer_cast<menu_node_t>(weak_self().lock()))
            system->switch_player_listeners.push_back(
                std::static_pointer_cast<on_switch_player_t>(self));
    }
    // The saved position is used once. It has to be cleared before the new widget can report
    // activity, because on_activity builds again whenever a saved row is present and would
    // otherwise repeat the build at each activation.
    const position_restorer_t::store_t previous = saved;
    saved = position_restorer_t::store_t::empty();

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The axes are independent: a menu can have a fixed x and still be centred vertically.
    const bool x_given = position.x != kDefault;
    const bool y_given = position.y != kDefault;
    // A given place is the menu's top-left corner; a default one centres it.
    menu_ptr made = std::make_shared<menu_t>(
        /*input_priority=*/0, look, two_columns, x_given ? static_cast<float>(position.x) : kNaN,
        y_given ? static_cast<float>(position.y) : kNaN,
        width < 0 ? kNaN : static_cast<float>(width), rows, x_given ? -1 : 0, y_given ? -1 : 0);
    menu = made;

    menu->set_priority_id(kMenuDrawOrder);
    // Comes before wire(), so this activation cannot reach the node's on_activity callback.
    menu->activate();
    menu->set_icon_image(kIconSheet);
    auto self = std::static_pointer_cast<menu_node_t>(weak_self().lock());
    if (self) push_camp_menu(self);
    wire(*menu);
    if (fill) {
        // The fill gets a copy, so whatever it changes there does not affect the restore below.
        position_restorer_t::store_t handed = previous;
        fill(*menu, handed);
    }
    // Follows the fill because the row to restore refers to the new contents. A NaN offset
    // compares false and skips the restore.
    if (previous.offset >= 0) restore_position(*menu, previous);
    const bool first = !started;
    started = true;
    start(first);
    menu_made(menu.get());
    // Fetches the captions for the starting row, which needs the callbacks, the contents and the
    // pending cursor row to be in place.
    if (menu->grid().on_cursor_moved) menu->notify_cursor();
    return made;
}

// Sets only the pending scroll and cursor of the widget, either from the saved record or, when the
// last page has vanished, from the end of the new last page.
void menu_node_t::restore_position(menu_t& widget, const position_restorer_t::store_t& previous) {
    if (pager_i* pager = this->pager(); pager != nullptr && pager->paged()) {
        const std::int32_t p = pager->page();
        // Pages count from 0. A saved page 4 of 5 with the pager now at page 3 of 4 meets all
        // three conditions: 4 + 1 = 5, 3 + 1 = 4 and 3 + 1 = 4. A negative row from the pager
        // falls through to the ordinary restore.
        const std::int32_t n = pager->page_count();
        // The list lost its last page while it was shown: the new last page
        // shows with the cursor on its last row.
        if (n + 1 == previous.page_count && p + 1 == previous.page && p + 1 == n) {
            const std::int32_t row = pager->map_cursor(*this, true, -1);
            if (row >= 0) {
                widget.pending_scroll = 0;
                widget.pending_cursor_row = row;
                return;
            }
        }
    }
    widget.pending_scroll = previous.offset;
    // The pager translates the saved row for the page now shown, and a negative answer becomes row
    // 0.
    if (pager_i* pager = this->pager())
        widget.pending_cursor_row = std::max(0, pager->map_cursor(*this, false, previous.row));
    else
        widget.pending_cursor_row = previous.row;
}

// The callbacks hold the node weakly: the node owns the widget, so a strong capture would form a
// cycle and neither would be freed. Locking also keeps the node alive while a callback runs, even
// if the callback closes it.
void menu_node_t::wire(menu_t& widget) {
    const std::weak_ptr<node_t> weak = weak_self();
    const auto lock = [weak] { return std::static_pointer_cast<menu_node_t>(weak.lock()); };
    widget.grid().on_activity = [lock](menu2::CMenu2&, bool active) {
        auto node = lock();
        if (!node) return;
        // A menu that saved its position when it opened another one is built afresh here on
        // becoming active again, so its contents are current and its cursor returns.
        if (active) {
            push_camp_menu(node);
            if (node->system->live && node->saved.row != kDefault) node->build();
        } else {
            node->release_captions();
        }
    };
    widget.input_filter = [lock](menu2::CMenu2&, std::int32_t code, bool repeat, bool pointer,
                                 bool now) -> std::int32_t {
        auto node = lock();
        if (!node || now) return 0;
        return node->filter_input(code, repeat, pointer);
    };
    widget.on_decide = [lock](const inputter::state_t& state, menu_t::item_t* item,
                              const any::CAny* payload, bool pointer) {
        auto node = lock();
        if (!node) return true;
        // An item without a payload is not passed to decide(). It counts as a cancel if the grid
        // has cancel_anywhere set, and otherwise does nothing.
        if (payload != nullptr)
            node->decide(item, payload, state, pointer);
        else if (node->menu && node->menu->grid().cancel_anywhere)
            node->cancel(state, pointer);
        return true;
    };
    widget.on_cancel = [lock](const inputter::state_t& state, menu_t::item_t*, const any::CAny*,
                              bool pointer) {
        if (auto node = lock()) node->cancel(state, pointer);
        return true;
    };
    widget.grid().on_cursor_moved = [lock](menu2::CMenu2& grid, const menu2::GridT& cell) {
        auto node = lock();
        if (!node) return;
        // With two or more columns the cursor is kept in the last one: in a two-column grid, a
        // move to column 0 is sent to column 1 of the same row, and the captions are left alone on
        // this path.
        const std::int32_t last = grid.ColumnCount() - 1;
        if (grid.ColumnCount() >= 2 && cell.column != last) {
            grid.SetCursor({last, cell.row}, false);
            return;
        }
        // row_captions fills the same vector, so the old row's captions have to go first or they
        // would pile up.
        node->release_captions();
        const any::CAny* payload = node->menu ? node->menu->value_of(cell.row) : nullptr;
        node->row_captions(payload, node->captions);
    };
}

const any::CAny* menu_node_t::focused_payload() {
    if (!menu) return nullptr;
    return menu->value_of(requested_row(*menu));
}

// Carries out the outcome of an item action on this node. The range test comes first, so an
// unknown value leaves the input for others.
bool menu_node_t::apply_result(std::int32_t result, const inputter::state_t& state) {
    if (result < result::kStay || result > result::kCloseAll) return false;
    state.consume();
    // Closing may drop the last other reference to this node, and the walk below still reads its
    // path, so this pointer holds it until the function returns.
    const std::shared_ptr<node_t> keep = weak_self().lock();
    switch (result) {
        case result::kStay:
            break;
        case result::kRebuild:
            rebuild();
            break;
        // Both results do the same here.
        case result::kClose:
        case result::kCloseSame:
            node_suicide(this);
            break;
        case result::kBackToFirstSub:
        case result::kBackToCommand: {
            // For a path of command, A, B and this node, kBackToCommand closes B and A and stops
            // at the command menu. kBackToFirstSub closes B and stops at A, because the entry
            // before A is the command menu. Expired entries are just dropped, and a path without a
            // command menu is walked until it is empty.
            node_suicide(this);
            // Walks the path from its end, dropping each entry it passes.
            while (!path.empty()) {
                const std::shared_ptr<node_t> entry = path.back().lock();
                if (entry) {
                    if (entry->is_command_menu()) break;
                    if (result == result::kBackToFirstSub && path.size() >= 2) {
                        const auto before = path[path.size() - 2].lock();
                        if (before && before->is_command_menu()) break;
                    }
                    // This node was already closed before the walk, so it must not be closed twice
                    // if the path contains it.
                    if (entry.get() != this) node_suicide(entry.get());
                }
                path.pop_back();
            }
            break;
        }
        case result::kCloseAll:
            close();
            break;
    }
    return true;
}

}  // namespace vessik::camp
