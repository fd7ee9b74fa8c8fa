// Trade rows, the trade list and the quantity submenu.
#include "camp/lists/trade_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/lists/row_colours.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/rounding.h"
#include "data/data_io.h"
#include "data/records/text_table.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Holds what the trade lists share: rows that preview their price against the party's money, and a
// submenu for choosing a quantity. trade_row_t::decide makes the row's submenu, and
// make_quantity_menu fills it with either quantities or a single message. The flag set there tells
// decide which sound to play. Choosing a quantity leads to the subclass's trade, which can store
// the new balance through commit_money.
constexpr std::int32_t kListY = 133;
constexpr std::int32_t kMessageFlags = 2;
constexpr std::int32_t kStyle = 0;

bool quantity_offered_flag = false;

std::string text_of(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

void fill_quantity_rows(menu_t& menu, std::int32_t maximum, std::int32_t format_text,
                        std::int32_t confirmation_text) {
    // One unit with a confirmation text gets that text as its row; with no such text even a
    // maximum of 1 is shown in the quantity format.
    const bool single = maximum == 1 && confirmation_text != 0;
    if (single) {
        menu.add_text_item(2, text_of(confirmation_text), any::CAny::Int64(1), kWhite, 0);
    } else {
        const std::string format = text_of(format_text);
        for (std::int32_t n = maximum; n >= 1; --n) {
            char text[256];
            std::snprintf(text, sizeof text, format.c_str(), n);
            menu.add_text_item(2, text, any::CAny::Int64(n), kWhite, 0);
        }
    }
    menu.add_text_item(2, text_of(trade_submenu_t::kCancelText), any::CAny::Bool(true), kWhite, 0);
    // Quantities run downwards, so for a maximum of 5 row 4 is quantity 1, the usual start. With
    // control held the cursor starts on row 0, the maximum.
    menu.pending_cursor_row = control_held() || single ? 0 : maximum - 1;
}

}  // namespace

bool quantity_offered() {
    return quantity_offered_flag;
}
void reset_quantity_offered_for_testing() {
    quantity_offered_flag = false;
}

void trade_row_t::show_info(focus_list_t& focus, std::int32_t mode) const {
    if (system->money_viewer && price != 0) focus.push_back(system->money_viewer->preview(price));
    item_data_t::show_info(focus, mode);
}

void trade_row_t::show_quantity_info(focus_list_t& focus, std::int32_t n) const {
    if (system->money_viewer && price != 0)
        focus.push_back(system->money_viewer->preview(price * n));
    item_data_t::show_info(focus, status_mode());
}

std::int32_t trade_plugin_t::visible_rows() {
    return rows(system->io_raw != nullptr && system->io_raw->in_battle());
}

void trade_plugin_t::place(menu_node_t::position_t* position) {
    // A width of 462 gives (1280 - 462) * 0.5 - 50 = 359. An odd width leaves a half, such as
    // 358.5 for 463, which rounds to the even 358.
    const double x = (1280 - menu_width()) * 0.5 - 50;
    position->x = static_cast<std::int32_t>(round_half_even_double(x));
    position->y = kListY;
}

trade_submenu_t::trade_submenu_t(const std::shared_ptr<trade_submenu_t>& self, system_t& system,
                                 const path_t& parent_path, std::unique_ptr<trade_row_t> row,
                                 position_t anchor)
    : menu_node_t(self, system, parent_path), row(std::move(row)), anchor(anchor) {}

void trade_submenu_t::make_quantity_menu(std::int32_t look, std::int32_t message,
                                         std::int32_t maximum, std::int32_t format_text,
                                         std::int32_t confirmation_text) {
    // Cleared first, so that a submenu showing just a message does not inherit the flag of an
    // earlier one.
    quantity_offered_flag = false;
    const position_t at = message != 0 ? position_t{} : anchor;
    menu = make_menu(look, at, kQuantityRows, /*width=*/-1, kStyle,
                     [message, maximum, format_text, confirmation_text](
                         menu_t& widget, position_restorer_t::store_t&) {
                         if (message != 0) {
                             widget.add_text_item(2, text_of(message), {}, kWhite, kMessageFlags);
                             return;
                         }
                         fill_quantity_rows(widget, maximum, format_text, confirmation_text);
                         quantity_offered_flag = true;
                     });
}

void trade_submenu_t::row_captions(const any::CAny* payload, captions_t& captions) {
    // The message row has an empty payload and so adds no captions.
    if (payload == nullptr || payload->kind() == any::CAny::kEmpty) return;
    if (payload->kind() == any::CAny::kBool) {
        if (system->money_viewer) captions.push_back(system->money_viewer->preview(0));
        return;
    }
    if (!system->money_viewer) return;
    const std::int64_t n = payload->kind() == any::CAny::kInt64 ? payload->AsInt64() : 0;
    row->show_quantity_info(captions, static_cast<std::int32_t>(std::max<std::int64_t>(1, n)));
}

std::int32_t trade_row_t::decide(itemlike_menu_t& list, menu_t::item_t& item,
                                 const inputter::state_t& state, bool) const {
    const position_restorer_t::store_t layout = menu_layout(list, list.menu.get());
    const menu_node_t::position_t anchor =
        beside_list_row(list, list.menu ? list.menu->visible_row() + 1 : 0);
    // The layout and anchor are taken before the submenu is made, but list.saved is set only once
    // the submenu exists, so a failure leaves it alone.
    const std::shared_ptr<trade_submenu_t> made = make_submenu(list, anchor);
    if (!made || !made->menu) {
        app::shell_sound().play_system_sound("se003");
        return result::kNothing;
    }
    list.saved = layout;
    item.SetMarkedColour();
    // A submenu showing just a message still opens, but with the refusal sound.
    app::shell_sound().play_system_sound(quantity_offered() ? "se001" : "se003");
    state.consume();
    return result::kStay;
}

void trade_submenu_t::decide(menu_t::item_t*, const any::CAny* payload,
                             const inputter::state_t& state, bool) {
    if (payload != nullptr && payload->kind() == any::CAny::kBool) {
        if (!payload->AsBool()) return;
        app::shell_sound().play_system_sound("se002");
        state.consume();
        node_suicide(this);
        return;
    }
    // The message row ends up here: its empty payload closes the submenu without a trade or a
    // sound.
    if (payload == nullptr || payload->kind() != any::CAny::kInt64 || payload->AsInt64() < 1) {
        state.consume();
        node_suicide(this);
        return;
    }
    // The submenu is not closed here; what happens to it after a purchase is up to the trade
    // override.
    trade(static_cast<std::int32_t>(std::min<std::int64_t>(payload->AsInt64(), INT32_MAX)), state);
}

bool trade_submenu_t::commit_money(std::int64_t start, std::int64_t money) {
    // False means that nothing was stored, which lets trade tell a paid purchase from one that
    // left the balance as it was.
    if (money == start || !system->money_viewer) return false;
    system->money_viewer->set_amount(static_cast<std::int32_t>(money));
    system->money_viewer->refresh();
    return true;
}

}  // namespace vessik::camp
