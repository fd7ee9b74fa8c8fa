// A valet seen at another level and rank.
#include "data/valet_views.h"

#include <algorithm>

#include "data/master_tables.h"
#include "data/valet_records.h"
#include "platform/win/byte_order.h"

namespace vessik::data {

// Answers what a valet's skills, passives and stats are at a given level and rank. The scope
// object overwrites the valet's own record in place and copies the saved one back at its end, so
// code reading that record in between sees the raised values. The free functions turn skill
// entries into a passive table and apply it to grown stats.
valet_peak_scope_t::valet_peak_scope_t(std::int32_t valet) : record_(find_valet(valet)) {
    if (record_ == nullptr) return;
    saved_ = *record_;
    record_->experience = std::max(valet_best_exp(valet), 0);
    record_->level = valet_level_for_exp(record_->experience);
}

valet_peak_scope_t::~valet_peak_scope_t() {
    // The whole record is restored, so other changes made to it during the scope are lost too.
    if (record_ != nullptr) *record_ = saved_;
}

std::vector<info::record_entry_t> skills_available(std::int32_t unit, std::int32_t level,
                                                   std::int32_t rank) {
    return info::entries_for_level(unit, level, rank);
}

std::int32_t skill_of(const info::record_entry_t& entry) {
    return entry.record != nullptr ? win::ReadLeI32(entry.record) : 0;
}

unordered_multimap_ex valet_passives_at(std::int32_t valet, std::int32_t level, std::int32_t rank) {
    unordered_multimap_ex table;
    for (const info::record_entry_t& entry : skills_available(valet, level, rank))
        table.add_passive_records(skill_of(entry), 1);
    return table;
}

stats4_t unit_stats_at(const info::unitinf_t& unit, std::int32_t level, std::int32_t rank) {
    if (!unit) return {};
    unordered_multimap_ex table = valet_passives_at(unit.id(), level, rank);
    // Added before the table is applied, or these passives would miss the stats.
    with_youkon_passives(table, unit.id());
    return apply_stat_passives(grow_stats(level, false, false, false, unit), table);
}

}  // namespace vessik::data
