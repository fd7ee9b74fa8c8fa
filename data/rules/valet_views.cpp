// A valet seen at another level and rank.
#include "data/rules/valet_views.h"

#include <algorithm>

#include "data/records/master_tables.h"
#include "data/records/valet_records.h"
#include "platform/win/byte_order.h"

namespace vessik::data {

// The level is worked out from the experience just written, so the two agree inside the scope. The
// record pointer is kept until the destructor, so the valet must not be erased while the scope
// lives.
valet_peak_scope_t::valet_peak_scope_t(std::int32_t valet) : record_(find_valet(valet)) {
    if (record_ == nullptr) return;
    saved_ = *record_;
    record_->experience = std::max(valet_best_exp(valet), 0);
    record_->level = valet_level_for_exp(record_->experience);
}

valet_peak_scope_t::~valet_peak_scope_t() {
    // The whole record is copied back, so a change made to any of its fields inside the scope is
    // lost too.
    if (record_ != nullptr) *record_ = saved_;
}

std::vector<info::record_entry_t> skills_available(std::int32_t unit, std::int32_t level,
                                                   std::int32_t rank) {
    // The unlock table: ten entries of 12 bytes from byte 8 of the master
    // record (skill id, first level, second value, a rate).
    constexpr std::uint32_t kFirstEntry = 8, kEntrySize = 12, kEntries = 10;
    constexpr std::int32_t kYourikiEntry = 0x7FFF;
    std::vector<info::record_entry_t> entries;
    if (unit == 0) return entries;
    const info::masterinf_t master = info::master_table().find(unit);
    if (!master) return entries;
    for (std::uint32_t k = 0; k < kEntries; ++k) {
        // An empty slot is skipped, not taken as the end, so entries after it still count.
        if (master.learn_skill(k) == 0) continue;
        const std::int32_t from = master.learn_from(k);
        const std::int32_t to = master.learn_to(k);
        // With first level 5 and second value 20 an entry is held at levels 5 to 19. With 0x7FFF
        // and 3 the level test cannot pass, so rank 3 or more decides. The pushed entry points
        // into the master record; entry 2 starts at byte 8 + 24 = 32.
        if ((from <= level && level < to) || (from == kYourikiEntry && to <= rank))
            entries.push_back({master.bytes() + kFirstEntry + kEntrySize * k, 0, 1});
    }
    return entries;
}

std::int32_t skill_of(const info::record_entry_t& entry) {
    // The id is the little-endian integer at the start of the entry.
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
    with_youkon_passives(table, unit.id());
    return apply_stat_passives(grow_stats(level, false, false, false, unit), table);
}

}  // namespace vessik::data
