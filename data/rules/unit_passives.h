// The passive tables of units and the party and the questions asked of them
// (how many of a kind per record, whether one passes a test), and the
// derived stats of a unit: growth by level and the stat modifiers its
// passives add.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "data/records/grow_record.h"
#include "data/records/passive_table.h"

namespace vessik::data {

// Four derived stats; index 0 is hit points.
using stats4_t = std::array<double, 4>;

// The passive every unit gets unless its record says otherwise.
inline constexpr std::int32_t kDefaultUnitPassive = 0x24010003;
// Passives every unit of the player's side starts from.
inline constexpr std::int32_t kCommonUnitPassive = 0x2C000001;
// The one kind copied from equipment that other units wear.
inline constexpr info::passive kSharedWornKind = 61;

// The slot's table, built on first use: every btPassive record of the unit's
// id whose condition holds (no condition id; the id among `conditions`; or,
// with the record's inversion bit, not among them), then, with
// `with_default` and the unit record's opt-out bit clear,
// kDefaultUnitPassive.
std::shared_ptr<unordered_multimap_ex> passives_of(std::shared_ptr<unordered_multimap_ex>& slot,
                                                   const info::unitinf_t& unit,
                                                   std::span<const std::int32_t> conditions,
                                                   bool with_default);
// Adds the common passives, the unit's own, the active leader's passive
// ("ivalue" 15 when u is "ivalue" 16), then what the bag's items give u;
// worn items of other units add only their kSharedWornKind entries.
void build_unit_passives(unordered_multimap_ex& table, std::int32_t unit_id);

// Adds, for youkon values k = 1 to 3 of the valet and each level i from 1
// to that value, the records of passive id ((k & 0xFEFF) | 0x2C0100) x 256 +
// (i & 0xFEFFFF).
void with_youkon_passives(unordered_multimap_ex& table, std::int32_t valet_id);
// The party-wide table, built for the active player ("ivalue" 0) on first
// use and again after the items changed.
const unordered_multimap_ex& passive_registry();
// Whether `table` is the party-wide table (without building it).
bool is_passive_registry(const unordered_multimap_ex& table);
// The party-wide table for the active player, else the valet's cached table.
const unordered_multimap_ex& valet_passives(std::int32_t id);
// Drops the cached tables (the section reset; tests).
void release_passive_caches();
// The valet's four stats at its level from its unit record's base stats and
// btGrow record.
stats4_t valet_growth_values(std::int32_t id);

// The kinds present in a table keyed by kind, ascending, without duplicates.
template <typename Table>
std::vector<info::passive> sorted_keys(const Table& table) {
    std::vector<info::passive> keys;
    keys.reserve(table.size());
    for (const auto& entry : table) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// Per position: a positive pattern value must equal the id, a negative one
// must differ from its absolute value, 0 matches anything.
bool match_signed_triple(const std::array<std::int32_t, 3>& pattern,
                         const std::array<std::int32_t, 3>& ids);

// Level < 2: the level-1 stats; else stats(n) = stats(n - 1) + stats(1) x m
// + a x n, element by element (levels above 32767 count as 32767).
stats4_t grown_stats(const stats4_t& level1, std::int32_t level, const stats4_t& multipliers,
                     const stats4_t& additions);
// The stats at `level`; f1 or f2 shift the growth level by configuration
// integer 118 and raise hit points by configuration real 120 per hundred
// levels. Without a growth record the base stats do not grow.
stats4_t compute_stats(std::int32_t level, bool f1, bool f2, bool f3, const stats4_t& base,
                       const info::growinf_t* growth);
// compute_stats over the unit record's base stats and growth record.
stats4_t grow_stats(std::int32_t level, bool f1, bool f2, bool f3, const info::unitinf_t& unit);

// Each kind-1 entry adds (multiplier x base[index] + additive) x count to
// its stat index (indexes outside 0 to 3 add nothing).
stats4_t apply_stat_passives(const stats4_t& base, const unordered_multimap_ex& table);

stats4_t add_double4(const stats4_t& a, const stats4_t& b);
// y0 + (y1 - y0) x (x - x0) / (x1 - x0), clamped between y0 and y1; the
// fraction is 1 when x0 = x1.
double clamped_lerp(double x, double x0, double x1, double y0, double y1);

}  // namespace vessik::data
