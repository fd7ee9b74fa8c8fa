// The valets' progress in the game data: their records ("dvalet"), the
// active set, youkon values, youriki values and ranks, the peak experience
// ("bexp"), build records and the build-up of levels for money. Every
// change marks its section's saved bytes stale. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/records/table_queries.h"
#include "data/save/save_record.h"

namespace vessik::data {

// A valet's level, best level and experience as a level record, and back.
level_t level_of(const valet_record_t& record);
void store_level(valet_record_t& record, const level_t& level);

// The record of valet `id`, or null (also for id 0).
valet_record_t* find_valet(std::int32_t id);
// The record of an owned valet, or a new one made from its master record
// (null without one); second: whether it was made now.
std::pair<valet_record_t*, bool> valet_entry(std::int32_t id, std::int32_t start_level);
// valet_entry, and the valet's battle counter ("cvalet") is dropped.
std::pair<valet_record_t*, bool> valet_entry_for_battle(std::int32_t id, std::int32_t start_level);
// The record's youkon values, or a shared array of zeros.
const std::array<std::int32_t, 4>& valet_record_or_empty(std::int32_t id);
void set_valet_active(std::int32_t id, bool active);
bool valet_exists(std::int32_t id);
std::int32_t valet_level(std::int32_t id);
std::int32_t valet_best_exp(std::int32_t id);
// What the battle's counting of a valet reads: its "cvalet" counter (0
// when absent) and its level (0 for an unknown valet). The battle's turn
// logic owns what it does with the pair.
struct valet_level_info_t {
    std::int32_t counter = 0;
    std::int32_t level = 0;
};
valet_level_info_t valet_level_info(std::int32_t id);

// Configuration value 7, by default value 8, by default 99.
std::int32_t max_valet_level();
// The level an experience reaches in the level table (at least 1), within
// max_valet_level.
std::int32_t valet_level_for_exp(std::int32_t exp);
// Experience still needed for the next level; 0 for an unknown valet, at the
// level limit, or past the table.
std::int32_t BTL_GetRemainExp(std::int32_t id);

// Sets the three level fields; the change as level_t reports it.
level_t::change_t set_level_pair(valet_record_t& record, std::int32_t level, std::int32_t best,
                                 std::int32_t exp);
// The larger of the record's level and the level of the valet's peak.
std::int32_t valet_level_from_best(std::int32_t id, const valet_record_t& record);
// Raises the valet's peak to the record's experience (nothing for 0).
void note_valet_peak(std::int32_t id);
void note_valet_peak_of(std::int32_t id, const valet_record_t& record);
// The experience becomes the peak and the level follows.
void restore_valet_to_best(std::int32_t id);
// Adds `delta` to the experience (never below 0); the level follows.
level_t::change_t add_valet_exp(valet_record_t& record, std::int32_t delta);
// Clamps the experience into the level's band (0 first when `reset` is 1).
void clamp_valet_exp(valet_record_t& record, std::int32_t reset);

// Youkon value `index` (0 to 3), or for 4 the total of values 1 to 3; 0 for
// an unknown valet or another index.
std::int32_t valet_youkon(std::int32_t id, std::int32_t index);
// The limit of youkon value `index`: configuration value 186 (default 50)
// for 4, else that minus the total of values 1 to 3 plus the value itself;
// 0 for an unknown valet or an index outside 0 to 4.
std::int32_t _BTL_GetValetYoukonLimit(std::int32_t id, std::int32_t index);
// Adds within the limit; the amount actually added.
std::int32_t add_valet_youkon(std::int32_t id, std::int32_t index, std::int32_t amount);
// What that addition costs: the gain times configuration value 187.
std::int32_t BTL_ComputeAddYoukonCost(std::int32_t id, std::int32_t index, std::int32_t amount);
// The party's youkon pool ("ivalue" 4) within configuration value 185; the
// change.
std::int32_t set_pool(std::int32_t value);

// The largest youriki value a valet may hold.
std::int32_t youriki_limit();
std::int32_t valet_youriki(std::int32_t id);
std::int32_t set_valet_youriki(std::int32_t id, std::int32_t value);
// The youriki value rank `rank` requires: configuration value 195 + 2 rank
// for 1 <= rank <= configuration value 196, else 0.
std::int32_t youriki_rank_config(std::int32_t rank);
std::int32_t valet_youriki_rank_limit(std::int32_t id);
std::int32_t valet_youriki_rank(std::int32_t id);
std::int32_t set_valet_youriki_rank(std::int32_t id, std::int32_t rank);

struct youriki_info_t {
    std::int32_t change = 0;  // 1 reachable, -1 clamped, 0 no change or not affordable
    std::int32_t cost = 0;
    std::int32_t required = 0;
    std::int32_t target = 0;
    bool operator==(const youriki_info_t&) const = default;
};
youriki_info_t valet_youriki_info(std::int32_t id, std::int32_t current, std::int32_t target);
youriki_info_t valet_youriki_after(std::int32_t id, std::int32_t n);
// Raises the rank by `n` when the info allows, paying its cost; whether
// it was applied.
bool raise_valet_youriki(std::int32_t id, std::int32_t n);

// Cumulative money costs of raising the valet by 0, 1, 2 ... levels from
// `per_level` (the cost of reaching each level, indexed by level: the level
// price table, price_table.h); `limited` stops before the first the money does
// not cover. Empty for an unknown valet or an empty list.
std::vector<std::int32_t> valet_buildup_info(std::int32_t id, bool limited,
                                             const std::vector<std::int32_t>& per_level);
struct buildup_result_t {
    std::int32_t change = 0;
    std::int32_t old_best = 0;
    std::int32_t new_best = 0;
    bool applied = false;
    bool operator==(const buildup_result_t&) const = default;
};
// Raises the valet by `n` levels for the cost the list gives.
buildup_result_t build_up_valet(std::int32_t id, std::int32_t n,
                                const std::vector<std::int32_t>& per_level);

// The valet's hit points kept in the status record, or the largest double
// when there is none.
double valet_hp(std::int32_t id);
// Stores them, making the status record when needed; the valet's entry and
// the record are written anew by the next save.
void set_valet_hp(std::int32_t id, double hp);

// Build record fields as this program lays them out: 1 to 3 youkon 1 to 3,
// 5 the battle counter, 6 the youriki rank, 7 the youriki value; 4 unused.
void apply_build_record(std::int32_t id);

}  // namespace vessik::data
