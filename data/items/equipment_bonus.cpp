// The set bonus of worn equipment.
#include "data/items/equipment_bonus.h"

#include "data/items/item_queries.h"
#include "data/records/unit_record.h"

namespace vessik::data {
namespace {

// Turns an owner's worn equipment into a stat bonus in two stages. First each piece's id is filed
// by master kind and its bonus passives are counted per record; then the records whose pattern
// fits the collected ids are summed. Matching waits until the set is complete, because a record on
// one piece is tested against the ids of all three kinds.
void gather(equipment_set_t& set, const item_t& item, info::passive bonus_kind) {
    const std::int32_t kind = master_kind(item);
    if (kind >= 7 && kind <= 9) set.ids[static_cast<std::size_t>(kind - 7)] = item.id;
    for (const auto& [record, count] :
         unordered_multimap_ex::merged(item, 0, /*all=*/true).sum_by_record(bonus_kind))
        set.bonuses[record] += count;
}

}  // namespace

equipment_set_t collect_equipment_bonuses(std::int32_t owner, std::span<const item_t> items,
                                          const item_t* candidate, bool replace,
                                          info::passive bonus_kind) {
    equipment_set_t set;
    const std::int32_t replaced_kind = candidate != nullptr ? master_kind(*candidate) : 0;
    for (const item_t& item : items) {
        if (!item.is_equipment() || owner == 0 || item.count_or_owner != owner) continue;
        // The candidate is recognised by address, so without replace it must point into items to
        // be left out; a copy would not be skipped.
        if (candidate != nullptr &&
            (&item == candidate || (replace && master_kind(item) == replaced_kind)))
            continue;
        gather(set, item, bonus_kind);
    }
    if (candidate != nullptr && replace) gather(set, *candidate, bonus_kind);
    return set;
}

stats4_t equipment_bonus(double v, std::int32_t owner, std::span<const item_t> items,
                         const item_t* candidate, bool replace, info::passive bonus_kind) {
    const equipment_set_t set =
        collect_equipment_bonuses(owner, items, candidate, replace, bonus_kind);
    stats4_t stats{};
    for (const auto& [bytes, count] : set.bonuses) {
        const info::passiveinf_t record(bytes);
        const std::array<std::int32_t, 3> pattern{record.param(0), record.param(1),
                                                  record.param(2)};
        // With multiplier 0.1, v 200, additive 5 and count 2, a matching record adds (20 + 5) x 2
        // = 50.
        if (match_signed_triple(pattern, set.ids))
            stats[1] += (record.amount_b() * v + record.amount_a()) * count;
    }
    return stats;
}

}  // namespace vessik::data
