// Passive tables and the passives and bonuses of one item.
#include "data/records/passive_table.h"

#include <algorithm>
#include <cmath>

#include "data/items/item_rules.h"
#include "data/records/master_tables.h"
#include "platform/win/byte_order.h"

namespace vessik::data {

namespace {

// A minimum: the standard library may round the bucket count up.
constexpr std::size_t kInitialBuckets = 8;

// Passive ids of appends 0 to 9; 0: the append has none.
constexpr std::array<std::int32_t, 10> kAppendPassiveBase = {
    0,          0x24010002, 0,          0x24000001, 0x24000002,
    0x24000003, 0x24000004, 0x24000006, 0x24000005, 0x24000008};

// Master flag byte 68: bit 5 party-wide, bit 6 intrinsic passives, 0x10 not
// a plain weapon.
constexpr std::uint8_t kMasterPartyWide = 0x20;
constexpr std::uint8_t kMasterIntrinsic = 0x40;
constexpr std::uint8_t kMasterNotPlain = 0x10;
// Flag bit of a btPassive record that party-wide equipment shares.
constexpr std::uint8_t kPassiveShared = 0x02;

// The bits are clear in the append and mark base ids, so the OR gives each equipment kind its own
// id: 0x24010002 becomes 0x24810002 for kind 7 and 0x24410002 for kind 8.
std::int32_t kind_bits(std::int32_t master_kind) {
    if (master_kind == 7) return 0x800000;
    if (master_kind == 8) return 0x400000;
    return 0;
}

info::unitinf_t master_of(const item_t& item) {
    return info::unitinf_t(item.master);
}

}  // namespace

std::uint32_t passive_kind_hash(info::passive kind) {
    std::uint32_t hash = 0x811C9DC5u;
    const auto bits = static_cast<std::uint32_t>(kind);
    for (int k = 0; k < 4; ++k) {
        hash ^= (bits >> (8 * k)) & 0xFFu;
        hash *= 0x01000193u;
    }
    return hash;
}

// The range test comes first because v indexes the array. Append 3 on kind 7 gives 0x24000001 |
// 0x800000 = 0x24800001; append 2 has no passive and gives 0.
std::int32_t append_passive_id(std::int32_t v, std::int32_t master_kind) {
    if (v < 1 || v > 9 || kAppendPassiveBase[v] == 0) return 0;
    return kAppendPassiveBase[v] | kind_bits(master_kind);
}

std::int32_t mark_passive_id(std::int32_t master_kind) {
    return kMarkPassiveId | kind_bits(master_kind);
}

bool passive_kind_testable(info::passive kind) {
    switch (kind) {
        case 2:
        case 3:
        case 22:
        case 23:
        case 32:
        case 50:
        case 55:
        case 56:
        case 62:
        case 63:
        case 95:
            return true;
        default:
            return false;
    }
}

unordered_multimap_ex::unordered_multimap_ex() : base_t(kInitialBuckets) {
    max_load_factor(1.0f);
}

// The standard leaves a moved-from map valid but unspecified, so the source is reset explicitly.
// That goes through the move assignment below, which works on base_t and does not come back here.
unordered_multimap_ex::unordered_multimap_ex(unordered_multimap_ex&& other) noexcept
    : base_t(std::move(static_cast<base_t&>(other))) {
    other = unordered_multimap_ex();
}

unordered_multimap_ex& unordered_multimap_ex::operator=(unordered_multimap_ex&& other) noexcept {
    // Without this test a self-move would end with the table emptied by the reset below.
    if (this == &other) return *this;
    base_t::operator=(std::move(static_cast<base_t&>(other)));
    static_cast<base_t&>(other) = base_t(kInitialBuckets);
    other.max_load_factor(1.0f);
    return *this;
}

// Records of one id can have different kinds, so each is filed under its own kind. Repeated calls
// add further entries instead of raising a count; sum_by_record joins them. The early return keeps
// out entries with count 0, which contains would still find.
void unordered_multimap_ex::add_passive_records(std::int32_t passive_id, std::uint32_t count) {
    if (count == 0) return;
    for (const info::passiveinf_t record : info::passive_table().equal_range(passive_id))
        emplace(record.kind(), std::pair{passive_t{record.id(), record.level(), record}, count});
}

unordered_multimap_ex unordered_multimap_ex::merged(const item_t& item, std::int32_t owner,
                                                    bool all) {
    unordered_multimap_ex table;
    add_item_passives(table, item, owner, all);
    add_append_passives(table, item, owner, all);
    return table;
}

bool unordered_multimap_ex::contains_record(const item_t& item, info::passive kind,
                                            std::int32_t value) {
    if (!passive_kind_testable(kind)) return false;
    const unordered_multimap_ex table = merged(item, 0, true);
    const auto [first, last] = table.equal_range(kind);
    return std::any_of(first, last, [&](const auto& entry) {
        // The record is tested first because target_id would read through a null view.
        return entry.second.first.record && entry.second.first.record.target_id() == value;
    });
}

// The key is the record's address in btPassive, so two entries for the same record with counts 1
// and 2 give one sum of 3, while equal records at different places stay apart. The keys are good
// only while the table stays loaded.
unordered_multimap_ex::sums_t unordered_multimap_ex::sum_by_record(info::passive kind) const {
    sums_t sums;
    const auto [first, last] = equal_range(kind);
    for (auto it = first; it != last; ++it)
        sums[it->second.first.record.bytes()] += it->second.second;
    return sums;
}

void add_item_passives(unordered_multimap_ex& table, const item_t& item, std::int32_t owner,
                       bool all) {
    const info::unitinf_t master = master_of(item);
    if (!master) return;
    // Intrinsic passives come before the equipment and owner tests, so neither owner nor all
    // affects them.
    if (master.flags68() & kMasterIntrinsic) {
        table.add_passive_records(
            item.id, static_cast<std::uint32_t>(std::max<std::int32_t>(1, item.count())));
        return;
    }
    if (!item.is_equipment()) return;
    if (all || item.count_or_owner == owner) {
        table.add_passive_records(item.id, 1);
        return;
    }
    // For equipment count_or_owner is the wearer, and 0 means nobody wears it, so there is nothing
    // to share with the party.
    if (item.count_or_owner == 0 || (master.flags68() & kMasterPartyWide) == 0) return;
    for (const info::passiveinf_t record : info::passive_table().equal_range(item.id)) {
        if (record.flags() & kPassiveShared)
            table.emplace(record.kind(),
                          std::pair{passive_t{record.id(), record.level(), record}, 1u});
    }
}

void add_append_passives(unordered_multimap_ex& table, const item_t& item, std::int32_t owner,
                         bool all) {
    const info::unitinf_t master = master_of(item);
    if (!master || !item.is_equipment()) return;
    const std::int32_t kind = master.kind();
    if (kind != 7 && kind != 8) return;
    // Appends and the mark have no party-wide case: another owner gets nothing from them.
    if (!all && item.count_or_owner != owner) return;
    if (item.flags & kItemMark) table.add_passive_records(mark_passive_id(kind), 1);
    const std::size_t slots = (master.flags68() & kMasterTwoAppendSlots) ? 2 : 1;
    // Goes by append value, not by slot, so two slots that both hold 3 add that passive's records
    // once with count 2.
    for (std::int32_t v = 1; v <= 9; ++v) {
        const auto used = static_cast<std::uint32_t>(
            std::count(item.append.begin(), item.append.begin() + slots, v));
        if (used != 0 && append_passive_id(v, kind) != 0)
            table.add_passive_records(append_passive_id(v, kind), used);
    }
}

// The merged table is a temporary, but the sums point into btPassive and outlive it.
unordered_multimap_ex::sums_t item_passive_sums(const item_t& item, std::int32_t owner, bool all,
                                                info::passive kind) {
    return unordered_multimap_ex::merged(item, owner, all).sum_by_record(kind);
}

void item_bonus(const item_t& item, bonus_accumulators_t& into,
                const std::array<double, 4>& scale) {
    const info::unitinf_t master = master_of(item);
    if (!master) return;
    const std::int32_t kind = master.kind();
    if (kind < 6 || kind > 9) return;
    const std::uint8_t* bytes = master.bytes();
    if (kind != 9) into.base += win::ReadLeFloat(bytes + kMasterBonusBase);
    const std::uint16_t word = win::ReadLe16(bytes + kMasterBonusWord);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Position i picks the base value and the entry's low bits pick where it goes. A word of
        // 0x000D has just entry 0 present (binary 1101): base_stat(0) x scale[1] is added to
        // values[1].
        const unsigned entry = (word >> (4 * i)) & 0xFu;
        if ((entry & 0x8u) == 0) continue;
        const unsigned target = entry & 0x3u;
        double value = master.base_stat(i);
        if (entry & 0x4u) value *= scale[target];
        // The sum is cut to an integer after every entry, so the order and number of additions
        // matter: 10 plus 2.7 twice gives 12, then 14, not 15.
        into.values[target] = static_cast<std::int32_t>(value + into.values[target]);
    }
    // Stat passives of the appends: (multiplier x factor + additive) x count
    // onto the value the record names.
    unordered_multimap_ex appends;
    // With all set the owner 0 is ignored. For kinds 6 and 9 the table stays empty and the loop
    // does nothing.
    add_append_passives(appends, item, 0, true);
    const auto [first, last] = appends.equal_range(1);
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t record = it->second.first.record;
        const auto target = static_cast<std::uint32_t>(record.target_id());
        // The unsigned cast makes negative targets large, so this one test also rejects
        // 0x80000000.
        if (target > 3) continue;
        // With amount_b 0.5, scale 20, amount_a 3 and count 2 this is (10 + 3) x 2 = 26.
        const double value =
            (record.amount_b() * scale[target] + record.amount_a()) * it->second.second;
        into.values[target] = static_cast<std::int32_t>(value + into.values[target]);
    }
}

// Kind 9 falls to the default and adds nothing, although item_bonus itself accepts it.
void item_bonus_for_kind(const item_t& item, bonus_groups_t& into,
                         const std::array<double, 4>& scale) {
    const info::unitinf_t master = master_of(item);
    if (!master) return;
    switch (master.kind()) {
        case 6:
            item_bonus(item, into.groups[0], scale);
            break;
        case 7:
            item_bonus(item, into.groups[(master.flags68() & kMasterNotPlain) ? 2 : 0], scale);
            break;
        case 8:
            item_bonus(item, into.groups[1], scale);
            break;
        default:
            break;
    }
}

bonus_accumulators_t item_bonus_values(const item_t& item, const std::array<double, 4>& scale) {
    bonus_accumulators_t values;
    const info::unitinf_t master = master_of(item);
    if (master && master.kind() >= 6 && master.kind() <= 8) item_bonus(item, values, scale);
    return values;
}

// The same split that sends an item to group 0 in item_bonus_for_kind.
bool item_master_is_plain_weapon(const info::unitinf_t& master) {
    if (!master) return false;
    return master.kind() == 6 || (master.kind() == 7 && (master.flags68() & kMasterNotPlain) == 0);
}

}  // namespace vessik::data
