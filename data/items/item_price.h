// What items cost: a ware's or a belonging's price in money, what a shop
// pays for it, its price in the other currencies, and the storage
// expansions a money shop sells (the rank bought so far, kept as bits 12
// and up of "ivalue" 17, and the bit a ware sets when bought).
#pragma once

#include <cstdint>

#include "data/items/item.h"
#include "data/records/unit_record.h"

namespace vessik::data {

// Sub-kinds of the ordinary item kinds (6, 10, 11) the shops treat apart.
inline constexpr std::int32_t kOneTimeWare = 5;
inline constexpr std::int32_t kStorageExpansion = 7;
// "ivalue" entry holding the one-time purchase bits and, from bit 12, the
// storage expansions bought.
inline constexpr std::uint32_t kPurchaseBitsVar = 17;
inline constexpr int kFirstExpansionBit = 12;

// Whether a ware is a one-time ware or a storage expansion (kind 6, 10 or
// 11 with sub-kind 5 or 7).
bool is_special_ware(info::unitinf_t master);
bool is_storage_expansion(info::unitinf_t master);

// The price in money: 0 outside master kinds 6 to 11. Kinds 7 to 9: the low
// 21 bits of the price word (signed) x 10; for an equipment piece with a
// plus value the level price of that value is added and the sum cut to a
// multiple of 10, then, with appends (the mark counts as one), multiplied by
// configuration real 16 (1.0) to the power of their count and truncated.
// Kinds 6, 10, 11: the price word's value x 10, but a storage expansion
// costs the expansion table's entry at the current rank (0 at rank -1).
// `item` may be null (a ware on its own).
std::int32_t item_price(info::unitinf_t master, const item_t* item);
// What a shop pays for the item: item_price x configuration real 14 (kinds
// 7 and 8) or 15 (the others), default 1.0, truncated; 0 when the price is
// not positive, at least 1 otherwise.
std::int32_t item_trade_price(info::unitinf_t master, const item_t& item);
// The price in the other currencies: the price word's upper 11 bits, signed.
std::int32_t item_other_currency_price(info::unitinf_t master);

// The number of consecutive set bits of "ivalue" 17 from bit 12 (bits 12 to
// 30); -1 when it is not below the size of the expansion table.
std::int32_t expansion_rank();
// The bits of "ivalue" 17 that a special ware owns (its ware mask).
std::uint32_t item_flag_mask(info::unitinf_t master);

}  // namespace vessik::data
