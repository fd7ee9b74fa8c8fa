// Unit and party passive tables, their queries and the derived stats.
#include "data/rules/unit_passives.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "data/rules/config.h"
#include "data/save/data_store.h"
#include "data/save/script_vars.h"

namespace vessik::data {
namespace {

// Builds the passive tables of units and valets and derives stats from growth records and passive
// entries. Valet tables are cached: cached_build refills one through build_unit_passives once the
// item change counter has moved, and release_passive_caches ends the life of all references handed
// out. passives_of instead keeps its table in a slot the caller supplies. On the stat side
// grow_stats reads the records, compute_stats picks the growth level, grown_stats sums the levels,
// and apply_stat_passives adds what the table's kind-1 entries give.
constexpr std::int32_t kHighestLevel = 32767;
// Unit record byte 72: the unit does without kDefaultUnitPassive.
constexpr std::uint8_t kNoDefaultPassive = 0x04;
// btPassive byte 44: the record holds when its condition does not.
constexpr std::uint8_t kInvertsCondition = 0x04;
// Item master byte 69: its wearer shares the kSharedWornKind passives.
constexpr std::uint8_t kSharedWhenWorn = 0x04;
// Passive kind of the stat modifiers.
constexpr info::passive kStatModifierKind = 1;

bool condition_holds(const info::passiveinf_t& record, std::span<const std::int32_t> conditions) {
    const std::int32_t condition = record.condition_id();
    if (condition == 0) return true;
    const bool present =
        std::find(conditions.begin(), conditions.end(), condition) != conditions.end();
    // Presence and the inversion bit act as an exclusive or: a listed condition passes without the
    // bit and fails with it, an unlisted one the other way round.
    return present != ((record.flags() & kInvertsCondition) != 0);
}

// A table with the item change count it was built at.
struct cached_table_t {
    unordered_multimap_ex table;
    std::int32_t built_at = 0;
};
std::unique_ptr<cached_table_t> g_party;
// A node-based map, so a table reference handed out for one valet stays valid while others are
// added.
std::map<std::int32_t, cached_table_t> g_valets;

// The table for `unit_id` in `cache`, built anew when missing or when the
// items changed since.
const unordered_multimap_ex& cached_build(cached_table_t& cache, bool fresh, std::int32_t unit_id) {
    const std::int32_t now = item_change_counter();
    // The counter alone cannot tell a new entry from a current one, because built_at starts at 0
    // and the counter may be 0 too; hence the separate fresh flag.
    if (fresh || cache.built_at != now) {
        // Emptied first, since build_unit_passives only adds and a refill would otherwise count
        // every passive twice.
        cache.table = unordered_multimap_ex();
        build_unit_passives(cache.table, unit_id);
        cache.built_at = now;
    }
    return cache.table;
}

}  // namespace

void with_youkon_passives(unordered_multimap_ex& table, std::int32_t valet_id) {
    const std::array<std::int32_t, 4>& youkon = valet_record_or_empty(valet_id);
    // A level's passive id keeps the level in its low byte, so levels past 255
    // name no passive of their own; a broken save's huge value stops there
    // instead of looping billions of times.
    constexpr std::int32_t kLastLevelWithAnId = 255;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // k = 2 gives 0x2C0102 x 256 = 0x2C010200, so level 5 is id 0x2C010205. Level 256 of k = 1
        // would land on 0x2C010200, inside the next range, which is why levels end at 255. A zero
        // or negative value adds nothing.
        const std::uint32_t base = ((k & 0xFEFFu) | 0x2C0100u) * 256u;
        const std::int32_t levels = std::min(youkon[k], kLastLevelWithAnId);
        for (std::int32_t i = 1; i <= levels; ++i)
            table.add_passive_records(static_cast<std::int32_t>(base + (i & 0xFEFFFF)), 1);
    }
}

const unordered_multimap_ex& passive_registry() {
    const bool fresh = !g_party;
    if (fresh) g_party = std::make_unique<cached_table_t>();
    return cached_build(*g_party, fresh, ivalue_at(0));
}

bool is_passive_registry(const unordered_multimap_ex& table) {
    // Compares addresses, not contents, so a copy of the party table answers false, as does any
    // table before the first build.
    return g_party && &table == &g_party->table;
}

const unordered_multimap_ex& valet_passives(std::int32_t id) {
    // The active player shares the party table rather than getting a second copy in g_valets, so
    // is_passive_registry recognises the result.
    if (id == ivalue_at(0)) return passive_registry();
    const auto [it, fresh] = g_valets.try_emplace(id);
    return cached_build(it->second, fresh, id);
}

void release_passive_caches() {
    g_party.reset();
    g_valets.clear();
}

stats4_t valet_growth_values(std::int32_t id) {
    return grow_stats(valet_level(id), false, false, false, info::find_unitinf(id));
}

std::shared_ptr<unordered_multimap_ex> passives_of(std::shared_ptr<unordered_multimap_ex>& slot,
                                                   const info::unitinf_t& unit,
                                                   std::span<const std::int32_t> conditions,
                                                   bool with_default) {
    // A filled slot wins over the arguments: later calls with other conditions or another
    // with_default get the first table until the caller resets the slot.
    if (slot) return slot;
    auto table = std::make_shared<unordered_multimap_ex>();
    if (unit) {
        for (const info::passiveinf_t record : info::passive_table().equal_range(unit.id())) {
            if (!condition_holds(record, conditions)) continue;
            table->emplace(record.kind(),
                           std::pair{passive_t{record.id(), record.level(), record}, 1u});
        }
        if (with_default && (unit.flags72() & kNoDefaultPassive) == 0)
            table->add_passive_records(kDefaultUnitPassive, 1);
    }
    // An empty unit record stores an empty table as well, so the slot counts as filled from then
    // on.
    slot = table;
    return table;
}

void build_unit_passives(unordered_multimap_ex& table, std::int32_t unit_id) {
    table.add_passive_records(kCommonUnitPassive, 1);
    table.add_passive_records(unit_id, 1);
    if (unit_id == ivalue_at(16)) table.add_passive_records(ivalue_at(15), 1);
    // Items worn by others are gathered in a table of their own, because add_item_passives brings
    // in entries of every kind and only kSharedWornKind may reach this unit.
    unordered_multimap_ex worn_by_others;
    for (const item_t& item : sections().items.get().items) {
        add_item_passives(table, item, unit_id, false);
        add_append_passives(table, item, unit_id, false);
        // The field count_or_owner is an owner only for equipment; for other items it is read as
        // no owner, so a stack count is never mistaken for a unit id.
        const std::int32_t owner = item.is_equipment() ? item.count_or_owner : 0;
        if (item.master == nullptr || owner == 0 || owner == unit_id) continue;
        if ((info::unitinf_t(item.master).flags69() & kSharedWhenWorn) == 0) continue;
        add_item_passives(worn_by_others, item, owner, false);
    }
    const auto [first, last] = worn_by_others.equal_range(kSharedWornKind);
    for (auto it = first; it != last; ++it) table.emplace(it->first, it->second);
}

bool match_signed_triple(const std::array<std::int32_t, 3>& pattern,
                         const std::array<std::int32_t, 3>& ids) {
    for (std::size_t k = 0; k < 3; ++k) {
        // Widened to 64 bits so that negating the lowest 32-bit value cannot overflow. Pattern {5,
        // -3, 0} accepts {5, 4, 9} and refuses {5, 3, 9}.
        const std::int64_t want = pattern[k];
        if (want > 0 && ids[k] != want) return false;
        if (want < 0 && ids[k] == -want) return false;
    }
    return true;
}

stats4_t grown_stats(const stats4_t& level1, std::int32_t level, const stats4_t& multipliers,
                     const stats4_t& additions) {
    stats4_t stats = level1;
    // No level passes the highest cap (32767); a broken save's level must
    // not keep the loop running for billions of steps.
    const std::int32_t last = std::min(level, kHighestLevel);
    for (std::int32_t n = 2; n <= last; ++n)
        for (std::size_t k = 0; k < 4; ++k)
            stats[k] += level1[k] * multipliers[k] + additions[k] * n;
    // With a level-1 stat of 100, multiplier 0.1 and addition 2, level 3 gives 100 + (10 + 4) +
    // (10 + 6) = 130; the multiplier works on the level-1 value, so growth does not compound.
    return stats;
}

stats4_t compute_stats(std::int32_t level, bool f1, bool f2, bool f3, const stats4_t& base,
                       const info::growinf_t* growth) {
    const auto grown = [&](std::int32_t to) {
        if (growth == nullptr || !*growth) return base;
        stats4_t multipliers{}, additions{};
        for (std::uint32_t k = 0; k < 4; ++k) {
            multipliers[k] = growth->factor(k);
            additions[k] = growth->addition(k);
        }
        return grown_stats(base, to, multipliers, additions);
    };
    if (!f1 && !f2) return grown(level);
    const std::int32_t offset = battle_config().get_int(118, 0);
    // f3 matters only together with f2. Then growth uses the level as given and the hit point
    // bonus uses it less the offset; otherwise growth adds the offset and the bonus uses the plain
    // level. With level 50, offset 10 and real 120 at 1.0, f1 alone grows to 60 with hit points x
    // 1.5, while f2 and f3 grow to 50 with x 1.4.
    const bool both = f2 && f3;
    stats4_t stats = grown(both ? level : level + offset);
    const std::int32_t hp_level = both ? level - offset : level;
    stats[0] *= 1.0 + battle_config().get_real(120, 1.0) * (hp_level / 100.0);
    return stats;
}

stats4_t grow_stats(std::int32_t level, bool f1, bool f2, bool f3, const info::unitinf_t& unit) {
    if (!unit) return {};
    const stats4_t base{unit.base_stat(0), unit.base_stat(1), unit.base_stat(2), unit.base_stat(3)};
    const info::growinf_t growth = info::growinf_by_id(unit.grow_id());
    return compute_stats(level, f1, f2, f3, base, &growth);
}

stats4_t apply_stat_passives(const stats4_t& base, const unordered_multimap_ex& table) {
    stats4_t stats = base;
    const auto [first, last] = table.equal_range(kStatModifierKind);
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t& record = it->second.first.record;
        if (!record) continue;
        const std::int32_t index = record.target_id();
        if (index < 0 || index > 3) continue;
        // Scales the untouched base, not the running sum, so modifiers add up instead of
        // compounding. Base 200, multiplier 0.1, additive 5 and count 2 add (20 + 5) x 2 = 50.
        stats[index] += (record.amount_b() * base[index] + record.amount_a()) * it->second.second;
    }
    return stats;
}

stats4_t add_double4(const stats4_t& a, const stats4_t& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

double clamped_lerp(double x, double x0, double x1, double y0, double y1) {
    const double fraction = x0 == x1 ? 1.0 : (x - x0) / (x1 - x0);
    const double y = y0 + (y1 - y0) * fraction;
    // The bounds are ordered first because y0 may exceed y1 and std::clamp needs low before high.
    // From 100 down to 0 over x 10 to 20, x = 15 gives 50 and x = 30 gives -100, clamped to 0.
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

}  // namespace vessik::data
