// Item prices and the storage-expansion rank.
#include "data/items/item_price.h"

#include <cmath>

#include "data/items/item_labels.h"
#include "data/records/master_tables.h"
#include "data/records/price_table.h"
#include "data/rules/config.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

constexpr std::int32_t kAppendRateConfig = 16;
constexpr std::int32_t kEquipmentTradeRateConfig = 14;
constexpr std::int32_t kOtherTradeRateConfig = 15;
constexpr int kLastExpansionBit = 30;

// The low 21 bits of the price word, sign-extended.
std::int32_t money_part(info::unitinf_t master) {
    // Shifting left by 11 puts bit 20 in the sign position, and the signed shift back fills the
    // top with copies of it: 0x1FFFFF gives -1, 0x0FFFFF gives 1048575.
    const std::uint32_t low = master.price_word() & 0x1FFFFFu;
    return static_cast<std::int32_t>(low << 11) >> 11;
}

bool is_ordinary_kind(std::int32_t kind) {
    return kind == 6 || kind == 10 || kind == 11;
}

}  // namespace

bool is_special_ware(info::unitinf_t master) {
    if (!master || !is_ordinary_kind(master.kind())) return false;
    const std::int32_t sub_kind = master.subtype();
    return sub_kind == kOneTimeWare || sub_kind == kStorageExpansion;
}

bool is_storage_expansion(info::unitinf_t master) {
    return master && is_ordinary_kind(master.kind()) && master.subtype() == kStorageExpansion;
}

std::int32_t item_price(info::unitinf_t master, const item_t* item) {
    if (!master) return 0;
    const std::int32_t kind = master.kind();
    if (kind < 6 || kind > 11) return 0;
    if (is_storage_expansion(master)) {
        // The rank must be tested before it becomes an index: -1 cast to size_t would reach far
        // past the table.
        const std::int32_t rank = expansion_rank();
        if (rank < 0) return 0;
        return static_cast<std::int32_t>(
            info::expansion_table().records()[static_cast<std::size_t>(rank)].value());
    }
    std::int32_t price = money_part(master) * 10;
    // A ware on its own stops here, since plus value and appends belong to a single piece.
    if (kind < 7 || kind > 9 || item == nullptr || !item->is_equipment()) return price;
    // The integer division drops the last digit: a base of 120 with a level price of 37 gives 157,
    // then 150.
    if (const std::int32_t plus = item->modifier(); plus != 0)
        price = (price + level_price(plus)) / 10 * 10;
    // This runs after the cut to tens, so the result need not be a multiple of ten: 150 with two
    // appends at rate 1.5 is 337.5, kept as 337.
    if (const std::int32_t appends = append_count_with_mark(*item); appends != 0) {
        const double rate = battle_config().get_real(kAppendRateConfig, 1.0);
        price = static_cast<std::int32_t>(std::trunc(std::pow(rate, appends) * price));
    }
    return price;
}

std::int32_t item_trade_price(info::unitinf_t master, const item_t& item) {
    const std::int32_t price = item_price(master, &item);
    if (price <= 0) return 0;
    const std::int32_t kind = master.kind();
    const std::int32_t rate_id =
        kind == 7 || kind == 8 ? kEquipmentTradeRateConfig : kOtherTradeRateConfig;
    const double traded = std::trunc(price * battle_config().get_real(rate_id, 1.0));
    // A price of 10 at rate 0.05 truncates to 0 and is raised to 1; a price of 0 has already
    // returned.
    return traded < 1.0 ? 1 : static_cast<std::int32_t>(traded);
}

std::int32_t item_other_currency_price(info::unitinf_t master) {
    if (!master) return 0;
    return static_cast<std::int32_t>(master.price_word()) >> 21;
}

std::int32_t expansion_rank() {
    const auto bits = static_cast<std::uint32_t>(ivalue_at(kPurchaseBitsVar));
    std::int32_t rank = 0;
    // The first clear bit ends the count: with bits 12, 13 and 15 set the rank is 2, the index at
    // which item_price reads the table.
    for (int bit = kFirstExpansionBit; bit <= kLastExpansionBit && (bits >> bit) & 1u; ++bit)
        ++rank;
    if (static_cast<std::size_t>(rank) >= info::expansion_table().size()) return -1;
    return rank;
}

std::uint32_t item_flag_mask(info::unitinf_t master) {
    return master ? master.ware_mask() : 0;
}

}  // namespace vessik::data
