// The shop's sales list and the submenu that buys from the shop.
#include "camp/lists/sell_menu.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/shell_sound.h"
#include "camp/core/scenario_links.h"
#include "camp/core/system.h"
#include "camp/facilities/facilitator.h"
#include "camp/viewers/money_viewer.h"
#include "core/pre_shared.h"
#include "data/data_io.h"
#include "data/items/item_list.h"
#include "data/items/item_price.h"
#include "data/items/item_rules.h"
#include "data/items/storage_settings.h"
#include "data/records/master_tables.h"
#include "data/records/text_table.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::camp {
namespace {

using widget::menu::menu_t;

// Shows a shop's wares for sale and carries out a purchase. sell_plugin_t fills the list with
// sell_row_t rows whose price is negative, because the party pays; choosing a row makes a
// sell_submenu_t. Its build caps the quantity by room and money, and trade then buys unit by unit
// against a local balance that is committed once at the end. Special wares are kept as bits of a
// script variable, not in the belongings, so counting, room and buying each branch on them.
constexpr std::int32_t kLook = 20;
constexpr std::int32_t kMoneyHeader = 43;
constexpr std::int32_t kOtherHeader = 51;
constexpr std::int32_t kMoneyCaption = 129;
constexpr std::int32_t kOtherCaption = 130;
constexpr std::int32_t kMoneyQuantityText = 115;
constexpr std::int32_t kMoneyShortText = 110;
constexpr std::int32_t kOtherQuantityText = 118;
constexpr std::int32_t kOtherShortText = 111;
constexpr std::uint32_t kExpansionBits = 0x7FFFF000u;  // bits 12 to 30

std::uint32_t purchase_bits() {
    return static_cast<std::uint32_t>(data::ivalue_at(data::kPurchaseBitsVar));
}

// dynamic_cast gives null when the current facility is absent or is not a shop, so callers test
// the result.
shop_t* shop_of(system_t& system) {
    return dynamic_cast<shop_t*>(system.facility_raw);
}

std::string text_of(std::int32_t id) {
    return data::text_table().get(0, id).c_str();
}

// Writes the storage-expansion ware's mask into the shop's copy of it.
void set_ware_mask(std::array<std::uint8_t, info::unitinf_t::kRecordSize>& record,
                   std::uint32_t mask) {
    // The lowest byte goes first: a mask of 0x00002000 is stored as 00 20 00 00.
    const std::size_t at = info::unitinf_t::kWareMask.offset;
    for (int k = 0; k < 4; ++k) record[at + k] = static_cast<std::uint8_t>(mask >> (8 * k));
}

// How many units of the item the belongings can still take: free entries
// times the stack limit plus what the item's partial stacks can take for a
// stackable kind, else the free entries.
std::int64_t room_for(const data::item_t& item) {
    data::item_list_t belongings(data::sections().items);
    const std::size_t entries = belongings.items().size();
    // The comparison guards the unsigned subtraction: full or overfull belongings give 0 and not a
    // huge number.
    const std::int64_t free =
        entries < belongings.limit() ? std::int64_t{belongings.limit()} - entries : 0;
    const info::unitinf_t master = info::find_unitinf(item.id);
    if (!master || (master.kind() != 6 && master.kind() != 10 && master.kind() != 11)) return free;
    // The stack limit is the word the item rules read (the equipment type's
    // place, which ordinary items use for it); below 1 counts as 1.
    const std::int64_t stack =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(master.equip_type()));
    // With 3 free entries, a stack limit of 99 and one partial stack of 90, the result is 3 * 99 +
    // 9 = 306.
    std::int64_t room = free * stack;
    for (const data::item_t& entry : belongings.items())
        if (entry.id == item.id && !entry.is_equipment() && entry.count_or_owner < stack)
            room += stack - entry.count_or_owner;
    return room;
}

}  // namespace

std::string sell_row_t::right_text() const {
    const info::unitinf_t master(item.master);
    const std::uint32_t bits = purchase_bits();
    std::uint32_t held = 0;
    // trade handles the expansion as a special ware, so it must be tested first here: it shows how
    // many of bits 12 to 30 are set, while another special ware shows 0 or 1.
    if (data::is_storage_expansion(master))
        held = static_cast<std::uint32_t>(std::popcount(bits & kExpansionBits));
    else if (data::is_special_ware(master))
        held = (bits & data::item_flag_mask(master)) != 0 ? 1 : 0;
    else if (owned_counts != nullptr)
        if (const auto found = owned_counts->find(item.id); found != owned_counts->end())
            held = found->second;
    char text[64];
    std::snprintf(text, sizeof text, "    %u %6d", held, -price);
    return text;
}

std::shared_ptr<trade_submenu_t> sell_row_t::make_submenu(itemlike_menu_t& list,
                                                          menu_node_t::position_t anchor) const {
    // The submenu's row is a plain sales row: the held counts belong to the
    // list's fill.
    return pre_shared::make<sell_submenu_t>(
        *system, list.path, std::make_unique<sell_row_t>(*system, item, price), anchor);
}

// owned_counts stays null in the copy, so the copy does not rely on the plugin's map living on.
std::unique_ptr<itemlike_data_t> sell_row_t::clone() const {
    return std::make_unique<sell_row_t>(*system, item, price);
}

sell_plugin_t::sell_plugin_t(system_t& system, std::int32_t mode)
    : trade_plugin_t(system), mode(mode) {
    // The parameter hides the member of the same name, so this-> is needed to store the shop's
    // kind. Without a shop the parameter's value stays.
    if (shop_t* shop = shop_of(system)) this->mode = shop->shop_kind;
}

std::string sell_plugin_t::header_left() {
    data::item_list_t belongings(data::sections().items);
    char text[256];
    // The first number counts entries, not units: a stack of 50 counts as 1.
    std::snprintf(text, sizeof text, "%s %u/%u",
                  text_of(mode == 0 ? kMoneyHeader : kOtherHeader).c_str(),
                  static_cast<unsigned>(belongings.items().size()), belongings.limit());
    return text;
}

std::string sell_plugin_t::header_right() {
    return text_of(mode == 0 ? kMoneyCaption : kOtherCaption);
}

void sell_plugin_t::build_rows(menu_t& widget, itemlike_menu_t&) {
    shop_t* shop = shop_of(*system);
    if (shop == nullptr) return;
    owned_counts_.clear();
    // Separate stacks of one id add up: 99 and 20 show as 119 held.
    for (const data::item_t& entry : data::item_list_t(data::sections().items).items())
        owned_counts_[entry.id] += static_cast<std::uint32_t>(entry.count());
    std::vector<std::pair<info::unitinf_t, std::int32_t>> wares;
    if (mode == 0) {
        const std::int32_t rank = data::expansion_rank();
        // Each fill rewrites the mask before the wares are read, so the ware stands for the
        // current rank's bit: rank 2 sets bit kFirstExpansionBit + 2, and a negative rank clears
        // the mask.
        if (shop->expansion_ware)
            set_ware_mask(*shop->expansion_ware,
                          rank < 0 ? 0u : 1u << (rank + data::kFirstExpansionBit));
        // The cast turns a rank of -1 into 4294967295, so a negative rank drops the expansion from
        // the list just as reaching the limit does.
        for (const info::unitinf_t& ware : shop->wares) {
            if (ware.kind() == 11 && ware.subtype() == data::kStorageExpansion &&
                static_cast<std::uint32_t>(rank) >= shop->expansion_limit)
                continue;
            wares.emplace_back(ware, -data::item_price(ware, nullptr));
        }
    } else if (mode == 1 || mode == 2) {
        for (const info::unitinf_t& ware : shop->wares)
            wares.emplace_back(ware, -data::item_other_currency_price(ware));
    }
    const auto [first, end] = page_range(wares.size());
    for (std::size_t k = first; k < end; ++k) {
        const data::item_t item = data::item_t::make(wares[k].first.bytes(), 2);
        auto row = std::make_unique<sell_row_t>(*system, item, wares[k].second);
        // The row borrows the plugin's member map, so its counts must not be read after the plugin
        // is gone.
        row->owned_counts = &owned_counts_;
        add_item_row(widget, std::move(row));
    }
}

sell_submenu_t::sell_submenu_t(const std::shared_ptr<sell_submenu_t>& self, system_t& system,
                               const path_t& parent_path, std::unique_ptr<sell_row_t> row,
                               position_t anchor)
    : trade_submenu_t(self, system, parent_path, std::move(row), anchor) {
    // The constructor of trade_submenu_t just stores the row and the anchor; build needs the row,
    // so it runs here.
    build();
}

void sell_submenu_t::build() {
    // Without a money viewer the balance counts as 0 in money, so a priced ware that there is room
    // for ends in the shortfall message.
    const std::shared_ptr<money_viewer_t> viewer = system->money_viewer;
    const std::int64_t money = viewer ? viewer->amount() : 0;
    const bool in_money = !viewer || viewer->kind == money_viewer_t::kMoney;
    const std::int32_t format = in_money ? kMoneyQuantityText : kOtherQuantityText;
    const std::int32_t shortfall = in_money ? kMoneyShortText : kOtherShortText;
    const info::unitinf_t master(row->item.master);
    std::int64_t room = 0;
    if (data::is_special_ware(master))
        room = (purchase_bits() & data::item_flag_mask(master)) != 0 ? 0 : 1;
    else
        room = room_for(row->item);
    std::int32_t message = 0;
    std::int64_t maximum = 1;
    // Lack of room is reported ahead of lack of money.
    if (room < 1) {
        message = kFullText;
    } else if (row->price < 0) {
        // Room for 5, a balance of 1000 and a price of -300 give min(5, 1000 / 300) = 3. With a
        // balance of 200 the quotient is 0 and the shortfall message replaces the quantities.
        maximum = std::min(room, money / -std::int64_t{row->price});
        if (maximum < 1) message = shortfall;
    }
    const auto most = static_cast<std::int32_t>(std::min<std::int64_t>(maximum, INT32_MAX));
    make_quantity_menu(kLook, message, most, format, 0);
}

void sell_submenu_t::trade(std::int32_t n, const inputter::state_t& state) {
    const std::shared_ptr<money_viewer_t> viewer = system->money_viewer;
    if (!viewer) {
        app::shell_sound().play_system_sound("se003");
        return;
    }
    std::int64_t money = viewer->amount();
    const std::int64_t start = money;
    const std::int64_t cost = row->price < 0 ? -std::int64_t{row->price} : 0;
    std::int32_t result = result::kNothing;
    const info::unitinf_t master(row->item.master);
    for (std::int32_t i = 0; i < n; ++i) {
        // Money is tested again before each unit: 700 at 300 each buys two and leaves 100, even if
        // n is 3.
        if (money < cost) break;
        if (data::is_special_ware(master)) {
            const std::uint32_t bits = purchase_bits() | data::item_flag_mask(master);
            data::set_ivalue(data::kPurchaseBitsVar, static_cast<std::int32_t>(bits));
            money -= cost;
            result = result::kClose;
            if (data::is_storage_expansion(master)) {
                // The storage is enlarged first so that the limit read for the notice is the new
                // one.
                data::expand_storage(bits);
                const data::item_list_t storage(data::sections().strage);
                char text[256];
                std::snprintf(text, sizeof text, text_of(kStorageExpandedText).c_str(),
                              static_cast<unsigned>(storage.limit()));
                notice_box().notice(text, nullptr);
            }
            break;
        }
        if (!io->can_add_item(row->item)) break;
        const std::int32_t added = io->add_item(row->item);
        // Units bought before a failure stay bought and paid for. max keeps the highest result
        // code seen, and a unit that add_item reports as kNothing is not charged.
        result = std::max(result, added);
        if (added == result::kNothing) break;
        money -= cost;
    }
    // commit_money returns false for an unchanged balance, so a purchase that cost nothing does
    // not mark the shop as having sold.
    if (commit_money(start, money))
        if (shop_t* shop = shop_of(*system)) shop->sold = true;
    app::shell_sound().play_system_sound(result != result::kNothing ? "se087" : "se003");
    apply_result(result, state);
}

}  // namespace vessik::camp
