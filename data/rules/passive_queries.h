// The questions asked of a passive table: how many of a kind it holds per
// record, and whether some entry of a kind passes a test. Asked of the
// party-wide table without an extra table, they also count the status
// record's temporary passives.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "data/records/passive_table.h"
#include "data/rules/timed_passives.h"
#include "data/rules/unit_passives.h"

namespace vessik::data {

// Record -> summed count of the entries of `kind` (empty when absent).
unordered_multimap_ex::sums_t sum_passives(info::passive kind, const unordered_multimap_ex& table);
// The sums plus 1 per entry of the kind in `extra` (null: none).
unordered_multimap_ex::sums_t sum_passives_filtered(info::passive kind,
                                                    const unordered_multimap_ex& table,
                                                    const unordered_multimap_ex* extra);
// True when `kind` is in `kinds` or the table holds an entry of it.
bool has_passive_in_either(info::passive kind, const std::set<info::passive>& kinds,
                           const unordered_multimap_ex& table);

// The status record's temporary passives when `table` is the party-wide
// table and the caller gave no extra table; none otherwise.
std::optional<timed_passives_t> party_extra_passives(const unordered_multimap_ex& table,
                                                     bool extra_given);

// Record -> summed count of the entries of `kind` in the table, plus 1 per
// entry of the kind in `extra`. Without `extra`, the party-wide table takes
// the status record's temporary passives as extra (none without a record).
// The battle's own extra container joins once the battle exists.
unordered_multimap_ex::sums_t passive_totals(info::passive kind, const unordered_multimap_ex& table,
                                             const timed_passives_t* extra = nullptr);

// Calls test(record) once per count of each entry of `kind` in the table,
// then in `extra` (null: none; the party-wide table then asks the status
// record's temporary passives, once per entry); true at the first true
// answer.
template <typename Test>
bool test_passive(info::passive kind, const unordered_multimap_ex& table, Test&& test,
                  const unordered_multimap_ex* extra = nullptr) {
    for (const unordered_multimap_ex* source : {&table, extra}) {
        if (source == nullptr) continue;
        const auto [first, last] = source->equal_range(kind);
        for (auto it = first; it != last; ++it)
            for (std::uint32_t k = 0; k < it->second.second; ++k)
                if (test(it->second.first.record)) return true;
    }
    if (const std::optional<timed_passives_t> status =
            party_extra_passives(table, extra != nullptr)) {
        const auto [first, last] = status->equal_range(kind);
        for (auto it = first; it != last; ++it)
            if (it->second.record && test(it->second.record)) return true;
    }
    return false;
}

}  // namespace vessik::data
