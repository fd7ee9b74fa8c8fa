// The shop's buying list and the submenu that sells to the shop.
#include "camp/lists/buy_menu.h"

#include <algorithm>
#include <cstdio>

#include "app/shell_sound.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/lists/item_order.h"
#include "camp/viewers/money_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/items/item_price.h"
#include "data/records/text_table.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

constexpr std::int32_t kMoneyLimitConfig = 9;
constexpr std::int32_t kDefaultMoneyLimit = 99'999'999;
constexpr std::int32_t kLook = 25;

// The pointer goes straight into the list's vector, so it holds only until entries are added or
// removed; an index outside the list gives null.
const data::item_t* entry_at(data::item_list_t& list, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.items().size()) return nullptr;
    return &list.items()[static_cast<std::size_t>(index)];
}

// How many of the item's id the belongings hold (a stack its size, an
// equipment piece 1).
std::int32_t held_count(data::item_list_t& list, std::int32_t id) {
    std::int32_t held = 0;
    for (const data::item_t& entry : list.items())
        if (entry.id == id) held += entry.count();
    return held;
}

}  // namespace

std::int32_t money_limit() {
    return battle_config().get_int(kMoneyLimitConfig, kDefaultMoneyLimit);
}

std::string buy_row_t::right_text() const {
    char text[64];
    // For equipment count_or_owner holds the wearer, not an amount, so no count is printed.
    if (item.is_equipment())
        std::snprintf(text, sizeof text, "%6d", price);
    else
        std::snprintf(text, sizeof text, "x%d %6d", item.count_or_owner, price);
    return text;
}

std::shared_ptr<trade_submenu_t> buy_row_t::make_submenu(itemlike_menu_t& list,
                                                         menu_node_t::position_t anchor) const {
    // The submenu gets its own copy of the row, with the price and index as they were when the
    // list was filled, so it doesn't depend on the list's row living on.
    return pre_shared::make<buy_submenu_t>(*system, list.path, std::make_unique<buy_row_t>(*this),
                                           anchor);
}

std::unique_ptr<itemlike_data_t> buy_row_t::clone() const {
    return std::make_unique<buy_row_t>(*this);
}

buy_plugin_t::buy_plugin_t(system_t& system)
    : trade_plugin_t(system), belongings_(data::sections().items) {}

std::string buy_plugin_t::header_left() {
    char text[256];
    std::snprintf(text, sizeof text, "%s %u/%u", data::text_table().get(0, kHeaderText).c_str(),
                  static_cast<unsigned>(belongings_.items().size()), belongings_.limit());
    return text;
}

std::string buy_plugin_t::header_right() {
    return data::text_table().get(0, kHeaderRightText).c_str();
}

void buy_plugin_t::build_rows(menu_t& widget, itemlike_menu_t&) {
    const auto [first, end] = page_range(belongings_.items().size());
    // The index counts through the whole belongings, not the page, because the submenu later finds
    // the entry by it.
    for (std::size_t index = first; index < end; ++index) {
        const data::item_t& entry = belongings_.items()[index];
        const info::unitinf_t master(entry.master);
        // Without a master record the price is 0, which leaves the row shown but disabled.
        const std::int32_t price = master ? data::item_trade_price(master, entry) : 0;
        add_item_row(widget, std::make_unique<buy_row_t>(*system, entry, price, belongings_,
                                                         static_cast<std::int32_t>(index)));
    }
}

std::int32_t buy_plugin_t::map_cursor(itemlike_menu_t& menu, bool last, std::int32_t row) {
    if (!menu.menu) return row;
    menu_t& widget = *menu.menu;
    if (last) {
        std::int32_t found = -1;
        // Scans to the end and keeps the latest hit, so rows without an item after the last item
        // row are passed over; with no item row at all the answer is -1.
        for (std::int32_t k = 0; k < widget.row_count(); ++k)
            if (row_of(widget.value_of(k)) != nullptr) found = k;
        return found;
    }
    if (row < 0 || row >= widget.row_count()) return -1;
    const any::CAny* value = widget.value_of(row);
    if (row_of(value) != nullptr) return row;
    // The organise row carries a plain integer instead of an item row, so the kind is checked
    // before the value is read.
    if (value != nullptr && value->kind() == any::CAny::kInt64 &&
        value->AsInt64() == itemlike_menu_t::kOrganiseRow)
        return row;
    return -1;
}

data::item_list_t* buy_plugin_t::target_list() {
    // Marked before the list is handed out, since the caller may change it through the pointer.
    belongings_.mark_changed();
    return &belongings_;
}

void buy_plugin_t::organise() {
    io_t& io = *system->io_raw;
    organise_items(*target_list(), io.player_id(), io.base_stats());
}

buy_submenu_t::buy_submenu_t(const std::shared_ptr<buy_submenu_t>& self, system_t& system,
                             const path_t& parent_path, std::unique_ptr<buy_row_t> row,
                             position_t anchor)
    : trade_submenu_t(self, system, parent_path, std::move(row), anchor) {
    build();
}

void buy_submenu_t::build() {
    buy_row_t& row = buy_row();
    const std::int32_t money = system->money_viewer ? system->money_viewer->amount() : 0;
    const data::item_t* entry = entry_at(row.list, row.index);
    std::int32_t held = 0;
    // An equipment entry is a single piece and sells alone, while other items count every stack of
    // the same id: stacks of 5 and 3 give 8.
    if (entry != nullptr) held = entry->is_equipment() ? 1 : held_count(row.list, entry->id);
    std::int32_t message = 0;
    std::int32_t maximum = 0;
    std::int32_t confirmation = 0;
    if (held < 1) {
        message = kNoneHeldText;
    } else {
        // How many units can be paid for before the money limit. With a limit of 99,999,999, money
        // of 99,999,000 and a price of 300, 999 / 300 leaves room for 3, so 8 held units offer at
        // most 3. The price test also avoids a division by zero.
        const std::int64_t room =
            row.price > 0 ? (std::int64_t{money_limit()} - money) / row.price : 0;
        maximum = static_cast<std::int32_t>(std::min<std::int64_t>(held, room));
        if (maximum < 1)
            message = kMoneyLimitText;
        else if (maximum == 1 && entry->is_equipment())
            confirmation = kConfirmText;
    }
    // Either a message is set or the maximum is at least 1, never both; the confirmation text is
    // set only for a single piece of equipment.
    make_quantity_menu(kLook, message, maximum, kQuantityText, confirmation);
}

void buy_submenu_t::trade(std::int32_t n, const inputter::state_t& state) {
    buy_row_t& row = buy_row();
    const std::shared_ptr<money_viewer_t> viewer = system->money_viewer;
    if (row.price < 1 || !viewer) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    const std::int64_t limit = money_limit();
    std::int64_t money = viewer->amount();
    const std::int64_t start = money;
    // Checked before anything is removed: at least one unit must fit under the limit. The size of
    // n itself is bounded by the maximum worked out in build().
    if (money + row.price > limit) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    std::int32_t remaining = n;
    std::int32_t index = row.index;
    const std::int32_t id = row.item.id;
    for (;;) {
        // The size is kept to tell afterwards whether the stack was used up and its entry left the
        // list.
        const std::size_t size_before = row.list.items().size();
        const std::int32_t removed = io->remove_items(&row.list, index, remaining).removed;
        // Nothing removed means no progress, so the loop must end here or it would repeat forever.
        if (removed == 0) break;
        remaining -= removed;
        money += std::int64_t{removed} * row.price;
        // Goes on only when units are still owed and the entry has vanished. Selling 7 from stacks
        // of 5 and 3 takes 5 in the first pass, leaves 2 owed, and takes those from the other
        // stack in the second.
        if (remaining < 1 || row.list.items().size() >= size_before || row.item.is_equipment())
            break;
        // The next stack of the same item: after the old place, else the
        // last one before it.
        const std::vector<data::item_t>& items = row.list.items();
        // Removing an entry moves the later ones down by one, so the old index already names the
        // entry that followed and the search starts there, not one past it.
        std::int32_t next = -1;
        for (std::size_t k = static_cast<std::size_t>(std::max(index, 0)); k < items.size(); ++k)
            if (items[k].id == id) {
                next = static_cast<std::int32_t>(k);
                break;
            }
        if (next < 0)
            for (std::size_t k = items.size(); k-- > 0;)
                if (items[k].id == id) {
                    next = static_cast<std::int32_t>(k);
                    break;
                }
        if (next < 0) break;
        index = next;
        // Stops between stacks when not even one more unit would fit; what was sold so far stands.
        if (money + row.price > limit) break;
    }
    // The money is committed once for the whole sale, with the amounts before and after; they are
    // equal when nothing was sold.
    commit_money(start, money);
    // A partial sale counts as a success: one unit sold is enough to mark the shop, consume the
    // input and close the submenu. With none sold the submenu stays open.
    if (remaining < n) {
        // The cast gives null when the current facility is not a shop, and the mark is then
        // skipped.
        if (auto* shop = dynamic_cast<shop_t*>(system->facility_raw)) shop->bought = true;
        app::shell_sound().play_system_sound("se087");
        state.consume();
        node_suicide(this);
    } else {
        app::shell_sound().play_system_sound("se003");
    }
}

}  // namespace vessik::camp
