// What the camp's valet pages read of a valet at a level and youriki rank
// other than its own: the skills it holds there, their passive effects and
// its stats, and a scope in which its record reads its peak.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/passive_table.h"
#include "data/records/table_queries.h"
#include "data/records/unit_record.h"
#include "data/rules/unit_passives.h"
#include "data/save/save_record.h"

namespace vessik::data {

// While it lives, the valet's record holds its peak experience (never below
// 0) and the level that experience reaches; the record is put back exactly
// as it was when the scope ends. Nothing happens for a valet without a
// record.
class valet_peak_scope_t {
public:
    explicit valet_peak_scope_t(std::int32_t valet);
    ~valet_peak_scope_t();
    valet_peak_scope_t(const valet_peak_scope_t&) = delete;
    valet_peak_scope_t& operator=(const valet_peak_scope_t&) = delete;

private:
    valet_record_t* record_;
    valet_record_t saved_{};
};

// The unit's unlock-table entries (skill id, first level, second value)
// held at level l and youriki rank r (first <= l < second, or a youriki
// entry, first level 0x7FFF, whose rank is at most r), in table order.
std::vector<info::record_entry_t> skills_available(std::int32_t unit, std::int32_t level,
                                                   std::int32_t rank);
// The skill id of a skill table entry.
std::int32_t skill_of(const info::record_entry_t& entry);

// The passive records of the skills the valet holds at (level, rank).
unordered_multimap_ex valet_passives_at(std::int32_t valet, std::int32_t level, std::int32_t rank);

// The unit's four stats at (level, rank): its grown base stats with the
// passives of the skills it holds there and of the youkon values its valet
// record holds now.
stats4_t unit_stats_at(const info::unitinf_t& unit, std::int32_t level, std::int32_t rank);

}  // namespace vessik::data
