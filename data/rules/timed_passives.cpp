// Timed passive tables: their erasures, turns, merge and saved form.
#include "data/rules/timed_passives.h"

#include <algorithm>

#include "data/records/master_tables.h"
#include "data/save/data_store.h"
#include "vlib/doc_reader.h"

namespace vessik::data {
namespace {

// A passive record's flag byte: erased by erase_flagged_passives.
constexpr std::uint8_t kErasedWhenFlagged = 0x01;
// A condition's flags (byte 51).
constexpr std::uint8_t kConditionErasable = 0x02;
constexpr std::uint8_t kConditionSkipped = 0x04;
constexpr std::uint8_t kConditionMarked = 0x40;
// Condition byte 50 bit 5 and byte 52 bit 2: the entry holds its duration.
constexpr std::uint8_t kConditionLasts = 0x20;
// Serves two purposes in tick_passives_by_weight: it stops the duration while `hold` is set, and
// it selects which ended conditions are reported.
constexpr std::uint8_t kConditionHeld = 0x04;
// The condition whose step is never halved.
constexpr std::int32_t kUnhalvedCondition = 0x24000004;
// An entry ends once its duration falls below this.
constexpr double kEndBelow = -0.1;

// Visits each entry once and drops those for which `erase` answers true. The keys are taken before
// the first removal, so the result still lists kinds that vanish here. The predicate gets a
// mutable entry, which lets the ticks lower the duration in the same pass.
template <typename Erase>
erase_result_t erase_if(timed_passives_t& table, Erase&& erase) {
    erase_result_t result{false, sorted_keys(table)};
    for (auto it = table.begin(); it != table.end();) {
        if (erase(it->second)) {
            it = table.erase(it);
            result.erased = true;
        } else {
            ++it;
        }
    }
    return result;
}

// The entry of the btPassive record of `id` at `level`, with its condition.
timed_passive_t timed_entry(std::int32_t id, std::int32_t level, double remaining) {
    // Record and condition stay null when no row of the id has this level, but id, level and
    // duration are kept, so the entry can still be saved.
    timed_passive_t entry{id, level, {}, {}, remaining};
    for (const info::passiveinf_t record : info::passive_table().equal_range(id)) {
        if (record.level() != level) continue;
        entry.record = record;
        entry.condition = info::conditioninf_by_id(record.condition_id());
        break;
    }
    return entry;
}

// The key comes from the record, so an entry without one is filed under kind 0.
void insert_entry(timed_passives_t& table, const timed_passive_t& entry) {
    table.emplace(entry.record ? entry.record.kind() : 0, entry);
}

// A saved duration may come back as a real or as either integer type; all become a double, and any
// other type counts as 0.
double kept_real(const kept_value_t& value) {
    if (const auto* real = std::get_if<double>(&value.value)) return *real;
    if (const auto* signed_int = std::get_if<std::int64_t>(&value.value))
        return static_cast<double>(*signed_int);
    if (const auto* unsigned_int = std::get_if<std::uint64_t>(&value.value))
        return static_cast<double>(*unsigned_int);
    return 0.0;
}

}  // namespace

// Entries without a record go as well, whatever id is asked for, so `erased` can be true when no
// entry has that record.
erase_result_t erase_passives_of_record(timed_passives_t& table, std::int32_t record_id) {
    return erase_if(table, [&](const timed_passive_t& entry) {
        return !entry.record || entry.record.id() == record_id;
    });
}

erase_result_t erase_flagged_passives(timed_passives_t& table) {
    return erase_if(table, [](const timed_passive_t& entry) {
        return !entry.record || (entry.record.flags() & kErasedWhenFlagged) != 0;
    });
}

// Unlike the two erasures above, this keeps entries that have no record, unless they carry an
// erasable condition.
erase_result_t erase_condition_passives(timed_passives_t& table) {
    return erase_if(table, [](const timed_passive_t& entry) {
        return entry.condition && (entry.condition.flags() & kConditionErasable) != 0;
    });
}

// Only entries of the given record lose a turn. A duration of 2 goes to 1, then 0, and the entry
// ends on the third tick at -1, because 0 is still above the limit.
erase_result_t tick_passives_of_record(timed_passives_t& table, std::int32_t record_id) {
    return erase_if(table, [&](timed_passive_t& entry) {
        if (!entry.record) return true;
        if (entry.record.id() != record_id) return false;
        entry.remaining -= 1.0;
        return entry.remaining < kEndBelow;
    });
}

// Lowers each duration by a step that depends on the entry's condition; entries without a
// condition lose exactly 1, untouched by modifiers and halving. Ended conditions are reported by
// condition id, not by passive id.
erase_result_t tick_passives_by_weight(timed_passives_t& table, bool hold,
                                       const unordered_multimap_ex::sums_t& modifiers, bool halve,
                                       std::vector<std::int32_t>* erased_ids) {
    const auto step_of = [&](const info::conditioninf_t& condition) {
        // Each modifier aimed at this condition adds its amount times its count. An amount of 0.5
        // counted twice makes the step 1 + 2 x 0.5 = 2. A negative amount slows the countdown.
        double step = 1.0;
        for (const auto& [bytes, count] : modifiers) {
            const info::passiveinf_t modifier(bytes);
            if (modifier && modifier.target_id() == condition.id())
                step += count * static_cast<double>(modifier.amount_a());
        }
        // Halving comes after the modifiers, so it scales their share too: the step of 2 becomes
        // 1.
        if (halve && condition.id() != kUnhalvedCondition) step *= 0.5;
        return step;
    };
    erase_result_t result = erase_if(table, [&](timed_passive_t& entry) {
        if (!entry.record) return true;
        if (!entry.condition) {
            entry.remaining -= 1.0;
        } else {
            // The byte 50 bit holds the duration in every case, the byte 52 bit only with `hold`.
            // Returning here also skips the end test, so such an entry stays whatever its duration
            // is.
            const bool lasts = (entry.condition.flags50() & kConditionLasts) != 0 ||
                               (hold && (entry.condition.flags52() & kConditionHeld) != 0);
            if (lasts) return false;
            entry.remaining -= step_of(entry.condition);
        }
        if (entry.remaining >= kEndBelow) return false;
        if (erased_ids != nullptr && entry.condition &&
            (entry.condition.flags52() & kConditionHeld) != 0)
            erased_ids->push_back(entry.condition.id());
        return true;
    });
    // Several entries can share a condition, so duplicates are removed. This sorts the whole
    // vector, including ids the caller had already put in it.
    if (erased_ids != nullptr) {
        std::sort(erased_ids->begin(), erased_ids->end());
        erased_ids->erase(std::unique(erased_ids->begin(), erased_ids->end()), erased_ids->end());
    }
    return result;
}

// The table is not ordered by id, so the ids are sorted first; std::unique removes only adjacent
// duplicates.
std::vector<std::int32_t> entry_ids(const timed_passives_t& table) {
    std::vector<std::int32_t> ids;
    ids.reserve(table.size());
    for (const auto& entry : table) ids.push_back(entry.second.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

condition_advance_t advance_conditions(timed_passives_t& table,
                                       const unordered_multimap_ex::sums_t& modifiers, bool halved,
                                       bool boss, std::vector<std::int32_t>* reported) {
    // The tick only removes entries, so the ids before it are the ids just
    // before its first removal.
    std::vector<std::int32_t> ids = entry_ids(table);
    condition_advance_t advance;
    // `boss` is passed as `hold`, so conditions with the byte 52 bit do not run down while it is
    // set.
    advance.changed = tick_passives_by_weight(table, boss, modifiers, halved, reported).erased;
    // The earlier ids are handed over only when something was removed.
    if (advance.changed) advance.ids_before = std::move(ids);
    return advance;
}

std::pair<std::vector<info::passive>, std::vector<info::passive>> merge_marked_passives(
    timed_passives_t& target, const timed_passives_t& source, bool skip) {
    // Both key lists are taken before the merge, so the target's list does not show the kinds
    // added below.
    auto kinds = std::pair{sorted_keys(target), sorted_keys(source)};
    for (const auto& [kind, entry] : source) {
        if (!entry.condition) continue;
        const std::uint8_t flags = entry.condition.flags();
        if ((flags & kConditionMarked) == 0) continue;
        // Flags of 0x44 are merged only without `skip`; 0x40 is merged either way.
        if (skip && (flags & kConditionSkipped) != 0) continue;
        target.emplace(kind, entry);
    }
    return kinds;
}

// Writes ids, levels and durations as three parallel lists. The table must keep its iteration
// order across the loops, since the position alone ties the values of an entry together. The kind
// is not written because decoding finds it again from the record. The inner blocks end one list's
// packer before the next is made.
void encode_timed_passives(const timed_passives_t& table, packer_t& out) {
    {
        packer_t ids(out);
        for (const auto& entry : table) ids.put_int32(entry.second.id);
    }
    {
        packer_t levels(out);
        for (const auto& entry : table) levels.put_int32(entry.second.level);
    }
    packer_t remaining(out);
    for (const auto& entry : table) remaining.put_real(entry.second.remaining);
}

// The id list sets the number of entries, and a value that cannot be read as a number becomes 0.
// Entries are added to what `table` already holds, so a caller wanting only the decoded ones
// passes an empty table.
void decode_timed_passives(const doc_node_t& ids, const doc_node_t& levels,
                           const doc_node_t& remaining, timed_passives_t& table) {
    for (std::size_t k = 0; k < ids.size(); ++k)
        insert_entry(table, timed_entry(doc_get_int(ids.at(k)).value_or(0),
                                        doc_get_int(levels.at(k)).value_or(0),
                                        doc_get_double(remaining.at(k)).value_or(0.0)));
}

timed_passives_t timed_passives_of(const condition_list_t& list) {
    timed_passives_t table;
    for (std::size_t k = 0; k < list.entries.size(); ++k) {
        // With three entries and two own values, the third entry gets duration 0, which a full
        // step of 1 ends at once.
        const double remaining = k < list.own_values.size() ? kept_real(list.own_values[k]) : 0.0;
        insert_entry(table, timed_entry(list.entries[k].first, list.entries[k].second, remaining));
    }
    return table;
}

// Fills both lists in step, so that own_values[k] belongs to entries[k], as timed_passives_of
// expects. Durations are stored as reals even if they were read as integers.
condition_list_t condition_list_of(const timed_passives_t& table) {
    condition_list_t list;
    for (const auto& [kind, entry] : table) {
        list.entries.push_back({entry.id, entry.level});
        // Set in place: moving a whole kept value in here makes GCC 12 warn,
        // wrongly, that the text and array members may be uninitialised.
        list.own_values.emplace_back().value = entry.remaining;
    }
    return list;
}

// Builds a new table on each call, so changes to it reach the status record only through
// set_status_passives.
std::optional<timed_passives_t> status_passives() {
    if (!sections().status) return std::nullopt;
    return timed_passives_of(sections().status->get().conditions);
}

// Replaces the whole list: a condition missing from `table` is dropped from the status record.
void set_status_passives(const timed_passives_t& table) {
    status_instance().change().conditions = condition_list_of(table);
}

}  // namespace vessik::data
