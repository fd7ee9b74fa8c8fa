// Timed passive tables: passives with a remaining duration (conditions and
// other temporary effects), keyed by passive kind like the permanent tables,
// with the ways they run out and are erased, and their saved form.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/records/condition_record.h"
#include "data/records/held_record.h"
#include "data/records/passive_table.h"
#include "data/rules/unit_passives.h"
#include "data/save/save_packer.h"
#include "data/save/save_record_status.h"

namespace vessik::data {

struct timed_passive_t {
    std::int32_t id = 0;
    std::int32_t level = 0;
    held_record_t<info::passiveinf_t> record;       // none when the id has no record
    held_record_t<info::conditioninf_t> condition;  // none when the record names no condition
    double remaining = 0.0;
};

using timed_passives_t =
    std::unordered_multimap<info::passive, timed_passive_t, passive_kind_hasher>;

// What an erasure did: whether it erased anything, and the kinds present
// before it (ascending, distinct).
struct erase_result_t {
    bool erased = false;
    std::vector<info::passive> kinds_before;
};

// Entries without record or whose record id is `record_id`.
erase_result_t erase_passives_of_record(timed_passives_t& table, std::int32_t record_id);
// Entries without record or whose record has bit 0 of its flag byte.
erase_result_t erase_flagged_passives(timed_passives_t& table);
// Entries whose condition record has bit 1 of its flags.
erase_result_t erase_condition_passives(timed_passives_t& table);
// Entries of `record_id` lose one turn and end below -0.1; entries without
// record end at once.
erase_result_t tick_passives_of_record(timed_passives_t& table, std::int32_t record_id);
// One turn of every entry: without condition one step; a condition that
// holds (byte 50 bit 5, or byte 52 bit 2 with `hold`) keeps its entry; else
// the step is 1 + the count x factor of the modifiers aimed at the
// condition, halved with `halve` (except condition 0x24000004). The ids of
// ended conditions with byte 52 bit 2 go to `erased_ids` (sorted, distinct).
erase_result_t tick_passives_by_weight(timed_passives_t& table, bool hold,
                                       const unordered_multimap_ex::sums_t& modifiers, bool halve,
                                       std::vector<std::int32_t>* erased_ids);
// The ids of the table's entries, ascending and distinct.
std::vector<std::int32_t> entry_ids(const timed_passives_t& table);

// The turn-end wear-off of a unit's condition table: tick_passives_by_weight
// with `boss` as its hold, answering whether an entry went and, when one
// did, the entries' ids (ascending, distinct) as they stood before it.
struct condition_advance_t {
    bool changed = false;
    std::vector<std::int32_t> ids_before;
};
condition_advance_t advance_conditions(timed_passives_t& table,
                                       const unordered_multimap_ex::sums_t& modifiers, bool halved,
                                       bool boss, std::vector<std::int32_t>* reported);
// Copies into `target` the entries of `source` whose condition has bit 6 of
// its flags (and, with `skip`, not bit 2); returns the kinds of both tables
// before the copy.
std::pair<std::vector<info::passive>, std::vector<info::passive>> merge_marked_passives(
    timed_passives_t& target, const timed_passives_t& source, bool skip);

// The saved form: three arrays (ids, levels, remaining durations) in table
// order.
void encode_timed_passives(const timed_passives_t& table, packer_t& out);
// Each id's record of the saved level with its condition, under the
// record's kind (0 without record).
void decode_timed_passives(const doc_node_t& ids, const doc_node_t& levels,
                           const doc_node_t& remaining, timed_passives_t& table);

// A condition list holds a timed table in the same saved form: the ids, the
// levels and the remaining durations (reals; anything else counts as 0).
timed_passives_t timed_passives_of(const condition_list_t& list);
condition_list_t condition_list_of(const timed_passives_t& table);
// The status record's temporary passives (its party condition list); none
// while the record does not exist.
std::optional<timed_passives_t> status_passives();
// Stores `table` as the status record's temporary passives, creating the
// record; its bytes become stale.
void set_status_passives(const timed_passives_t& table);

}  // namespace vessik::data
