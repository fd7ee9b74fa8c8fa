// Passive tables: the btPassive records a unit, valet, party or item holds,
// in a hash multimap keyed by the passive kind, each entry with a count. The
// tables one item gives (its own passives, those of its appends and mark)
// and the numeric bonuses an item adds to a unit's values live here too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "data/items/item.h"
#include "data/records/held_record.h"
#include "data/records/passive_record.h"
#include "data/records/unit_record.h"

namespace info {
// A passive kind, the 32-bit key of a passive table.
using passive = std::int32_t;
}  // namespace info

namespace vessik::data {

// One btPassive record with its id and level.
struct passive_t {
    std::int32_t id = 0;
    std::int32_t level = 0;
    held_record_t<info::passiveinf_t> record;
};

// FNV-1a over the key's four bytes, lowest byte first.
std::uint32_t passive_kind_hash(info::passive kind);
struct passive_kind_hasher {
    std::size_t operator()(info::passive kind) const { return passive_kind_hash(kind); }
};

// Passive ids of the append modifiers and of the mark.
inline constexpr std::int32_t kMarkPassiveId = 0x24010001;
// The passive id of append `v` (1 to 9) on equipment of master kind
// `master_kind`; 0 for an append without passive.
std::int32_t append_passive_id(std::int32_t v, std::int32_t master_kind);
// The mark's passive id on equipment of master kind `master_kind`.
std::int32_t mark_passive_id(std::int32_t master_kind);

// Kinds that can be tested on items.
bool passive_kind_testable(info::passive kind);

class unordered_multimap_ex
    : public std::unordered_multimap<info::passive, std::pair<passive_t, std::uint32_t>,
                                     passive_kind_hasher> {
public:
    using base_t = std::unordered_multimap<info::passive, std::pair<passive_t, std::uint32_t>,
                                           passive_kind_hasher>;
    // Record -> total count, ordered by the record's place in its table.
    using sums_t = std::map<const std::uint8_t*, std::uint32_t>;

    // Empty, 8 buckets, a maximum load factor of 1.0.
    unordered_multimap_ex();
    unordered_multimap_ex(const unordered_multimap_ex&) = default;
    unordered_multimap_ex& operator=(const unordered_multimap_ex&) = default;
    // The source is left empty with 8 buckets.
    unordered_multimap_ex(unordered_multimap_ex&& other) noexcept;
    unordered_multimap_ex& operator=(unordered_multimap_ex&& other) noexcept;

    // One entry per btPassive record of `passive_id`, each with `count`;
    // nothing for a count of 0.
    void add_passive_records(std::int32_t passive_id, std::uint32_t count);

    // The item's own passives, then those of its appends (owner and all as
    // add_item_passives takes them).
    static unordered_multimap_ex merged(const item_t& item, std::int32_t owner, bool all);

    bool contains(info::passive kind) const { return find(kind) != end(); }
    // False for a kind not testable on items; else true when the item's
    // merged table (owner 0, all) holds an entry of `kind` whose record names
    // `value` (its first parameter).
    static bool contains_record(const item_t& item, info::passive kind, std::int32_t value);
    // The total count of the entries of `kind`, per record.
    sums_t sum_by_record(info::passive kind) const;
};

// The item's own passives: with the master's intrinsic flag, every record of
// its id counted max(1, count); else, for equipment, every record (count 1)
// when `all` is set or the item is owned by `owner`, or only the records
// with flag bit 1 when another unit wears it and its master is party-wide.
void add_item_passives(unordered_multimap_ex& table, const item_t& item, std::int32_t owner,
                       bool all);
// For equipment of master kind 7 or 8 worn by `owner` (or with `all`): the
// mark's passive, then each append's passive counted by the slots that hold
// it.
void add_append_passives(unordered_multimap_ex& table, const item_t& item, std::int32_t owner,
                         bool all);
unordered_multimap_ex::sums_t item_passive_sums(const item_t& item, std::int32_t owner, bool all,
                                                info::passive kind);

// Where an item's bonuses go: a real that takes the master's base value and
// four integer values that the bonus entries target.
struct bonus_accumulators_t {
    double base = 0.0;
    std::array<std::int32_t, 4> values{};
};
// The three groups a unit's bonuses are kept in: plain weapons, kind 8
// equipment and the other kind-7 equipment.
struct bonus_groups_t {
    std::array<bonus_accumulators_t, 3> groups;
};

// Adds the bonuses of an item of master kind 6 to 9. `scale` multiplies a
// scaled entry by its target's factor.
void item_bonus(const item_t& item, bonus_accumulators_t& into, const std::array<double, 4>& scale);
// The same into the group the master kind chooses; nothing for other kinds.
void item_bonus_for_kind(const item_t& item, bonus_groups_t& into,
                         const std::array<double, 4>& scale);
// The bonuses of an item of master kind 6, 7 or 8 on their own; zero for
// other kinds.
bonus_accumulators_t item_bonus_values(const item_t& item, const std::array<double, 4>& scale);

// Master kind 7 without flag 0x10 of its flag byte, or kind 6.
bool item_master_is_plain_weapon(const info::unitinf_t& master);

// The item master's bonus layout: a base real at byte 60, the four bonus
// values at bytes 44 to 56 and the 16-bit entry word at byte 36 (four 4-bit
// entries, lowest first: bit 3 present, bit 2 scaled, bits 0-1 target).
inline constexpr std::size_t kMasterBonusBase = 60;
inline constexpr std::size_t kMasterBonusWord = 36;

}  // namespace vessik::data
