// Passive queries over the permanent tables, with the party's temporary
// passives.
#include "data/rules/passive_queries.h"

namespace vessik::data {

// Counts the entries of one passive kind per record, starting from the table's own sums and adding
// 1 for each extra entry. Sums are keyed by the record's bytes, so entries that share a record
// share a count. passive_totals takes its extras from the caller or, through party_extra_passives,
// from the status record.
unordered_multimap_ex::sums_t sum_passives(info::passive kind, const unordered_multimap_ex& table) {
    return table.sum_by_record(kind);
}

unordered_multimap_ex::sums_t sum_passives_filtered(info::passive kind,
                                                    const unordered_multimap_ex& table,
                                                    const unordered_multimap_ex* extra) {
    unordered_multimap_ex::sums_t sums = table.sum_by_record(kind);
    if (extra != nullptr) {
        const auto [first, last] = extra->equal_range(kind);
        // An extra entry adds 1 whatever count it carries itself.
        for (auto it = first; it != last; ++it) ++sums[it->second.first.record.bytes()];
    }
    return sums;
}

bool has_passive_in_either(info::passive kind, const std::set<info::passive>& kinds,
                           const unordered_multimap_ex& table) {
    return kinds.contains(kind) || table.contains(kind);
}

std::optional<timed_passives_t> party_extra_passives(const unordered_multimap_ex& table,
                                                     bool extra_given) {
    // A caller's extra table, even an empty one, keeps the status passives out.
    if (extra_given || !is_passive_registry(table)) return std::nullopt;
    return status_passives();
}

unordered_multimap_ex::sums_t passive_totals(info::passive kind, const unordered_multimap_ex& table,
                                             const timed_passives_t* extra) {
    unordered_multimap_ex::sums_t sums = table.sum_by_record(kind);
    const std::optional<timed_passives_t> status = party_extra_passives(table, extra != nullptr);
    // `status` owns the table `extra` now points to, so it must outlive the loop below.
    if (status) extra = &*status;
    if (extra == nullptr) return sums;
    const auto [first, last] = extra->equal_range(kind);
    for (auto it = first; it != last; ++it)
        if (it->second.record) ++sums[it->second.record.bytes()];
    return sums;
}

}  // namespace vessik::data
