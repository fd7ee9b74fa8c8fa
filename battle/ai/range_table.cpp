// Reading "btRange", resolving its references, and the lookup by range id
// and volume.
#include "battle/ai/range_table.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "data/records/passive_record.h"
#include "data/save/data_store.h"
#include "vlib/doc_format.h"
#include "vlib/doc_leaf.h"
#include "vlib/doc_load.h"
#include "vlib/doc_reader.h"

namespace vessik::battle::logic {
namespace {

constexpr const char* kRangeTableName = "btRange";
// An offset value that is not an integer.
constexpr std::int32_t kNotAnInteger = INT32_MIN;

// Option, id and volume fields accept reals as well as integers, unlike the cell coordinates in
// read_cells.
bool is_numeric(const doc_node_t& node) {
    return doc_is_integer(node) || doc_leaf_type(node) == doc::kTypeReal;
}

std::uint32_t read_unsigned(const doc_node_t& node, std::uint32_t fallback) {
    // The fallback covers both a node of another type and a number the getter gives no value for.
    if (!is_numeric(node)) return fallback;
    return doc_get_uint(node).value_or(fallback);
}

std::int32_t read_signed(const doc_node_t& node, std::int32_t fallback) {
    if (!is_numeric(node)) return fallback;
    return doc_get_int(node).value_or(fallback);
}

// Pairs of integers; a value that is not an integer reads as 0x80000000 and
// an odd last value is dropped.
cell_list_t read_cells(const doc_node_t& list) {
    cell_list_t cells;
    // Rounds down, so seven values make three cells.
    const std::size_t count = list.size() / 2;
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const doc_node_t x = list.at(2 * i), y = list.at(2 * i + 1);
        cells.push_back(
            {doc_is_integer(x) ? doc_get_int(x).value_or(kNotAnInteger) : kNotAnInteger,
             doc_is_integer(y) ? doc_get_int(y).value_or(kNotAnInteger) : kNotAnInteger});
    }
    return cells;
}

// A shape given in place: [option, cells] plain, [option, north, north-east]
// directional.
void read_shape(const doc_node_t& array, rangeinf_t& entry) {
    // An empty array is accepted too: it gives option 0 and a plain shape with two empty lists.
    // The entry still gets a non-null shape, which resolve_references relies on when it
    // dereferences the target's offsets.
    entry.option = array.size() >= 1 ? read_unsigned(array.at(0), 0) : 0;
    auto shape = std::make_shared<rangeinf_t::offsets_t>();
    // Three elements or more mean directional, and elements past the third are ignored.
    if (array.size() >= 3) {
        shape->directional = std::make_unique<std::array<cell_list_t, 8>>();
        (*shape->directional)[0] = read_cells(array.at(1));
        (*shape->directional)[1] = read_cells(array.at(2));
    } else {
        shape->plain[0] = array.size() >= 2 ? read_cells(array.at(1)) : cell_list_t{};
        // Both variants start from the same cells; the line filter is applied later, on the copy
        // made by line_variant_of.
        shape->plain[1] = shape->plain[0];
    }
    entry.offsets = std::move(shape);
}

// A range entry that borrows its shape from another id and volume, held back until that target is
// in the table.
struct reference_t {
    std::int32_t id = 0;
    std::int32_t volume = 1;
    std::uint32_t option = 0;
};

reference_t read_reference(const doc_node_t& object) {
    return {read_signed(object.member("id"), 0), read_signed(object.member("volume"), 1),
            read_unsigned(object.member("option"), 0)};
}

// Shapes made for references, shared by every reference of the same target
// and option byte.
struct derived_t {
    std::shared_ptr<rangeinf_t::offsets_t> shape;
    // The target's options plus the wide-relation bit of the reference. That bit lies in the
    // option byte of the cache key, so references sharing this record agree on it.
    std::uint32_t flags = 0;
};

// Passes over the pending references in key order until one makes no
// progress, so that chains resolve in any order of keys; what is left
// refers to a missing entry or to itself through a cycle.
void resolve_references(range_table_t& table, std::map<std::uint64_t, reference_t>& pending) {
    // copy_without_footprint looks at bit 0 of the option and at the volume, both part of this
    // key, so one derived shape fits all references with an equal key.
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>, derived_t> cache;
    bool progress = true;
    // If A refers to B, B to C, and A comes first in key order, the first pass resolves B and the
    // second resolves A. A pass that resolves nothing ends the loop.
    while (progress && !pending.empty()) {
        progress = false;
        for (auto at = pending.begin(); at != pending.end();) {
            const reference_t& ref = at->second;
            const auto target_id = static_cast<std::uint32_t>(ref.id);
            const auto target_volume = static_cast<std::uint32_t>(ref.volume);
            const auto option_byte = static_cast<std::uint8_t>(ref.option & 0xFF);
            // Creates an empty record when the target is not there yet; its null shape makes later
            // passes look again.
            derived_t& derived = cache[{target_id, target_volume, option_byte}];
            if (!derived.shape) {
                // The target needs this exact volume; the fallback to smaller volumes belongs to
                // find_at_most and is not used here.
                if (const rangeinf_t* target = table.find(target_id, target_volume)) {
                    // With a zero option byte the entry shares the target's shape, caches
                    // included. Other values get a separate copy, even when bit 0 is clear and no
                    // cells are dropped.
                    derived.shape = option_byte != 0 ? copy_without_footprint(
                                                           *target->offsets, ref.option, ref.volume)
                                                     : target->offsets;
                    derived.flags = target->option | (ref.option & kRangeWideRelation);
                }
            }
            if (!derived.shape) {
                ++at;
                continue;
            }
            // Pending keys hold the id in the low half and the volume in the high half, the
            // reverse of the by_id_ keys.
            const auto id = static_cast<std::uint32_t>(at->first);
            const auto volume = static_cast<std::uint32_t>(at->first >> 32);
            // May return an entry already filled from an array when two names parse to the same
            // numbers; the reference then replaces its shape.
            rangeinf_t& entry = table.put(id, volume);
            entry.offsets = derived.shape;
            // The line variant belongs to the previous offsets and must be made again from the new
            // ones.
            entry.line_offsets.reset();
            // Bits 8 and up and bit 1 come from the derived flags, the rest of the low byte from
            // the entry itself. For a new entry, target option 0x20001 with reference option 0x3
            // gives 0x20002.
            entry.option = (derived.flags & 0xFFFFFF02u) | (entry.option & 0xFDu);
            // `ref` points into the erased element and must not be used after this.
            at = pending.erase(at);
            progress = true;
        }
    }
}

// The one slot shared by loading, release and the testing setter; null means the next
// load_range_table call reads the table.
std::unique_ptr<range_table_t>& table_slot() {
    static std::unique_ptr<range_table_t> table;
    return table;
}

std::int64_t bonus_of(const range_query_t& query) {
    std::int64_t bonus = 0;
    // Summed in 64 bits: first parameters 2 and 1 with counts 3 and 1 give 7. Negative parameters
    // lower the sum, and range_offsets ignores a total below 1.
    for (const auto& [record, count] : query.bonus)
        bonus += std::int64_t{info::passiveinf_t(record).param(0)} * count;
    return bonus;
}

std::uint32_t active_companions() {
    return static_cast<std::uint32_t>(data::sections().avalet.get().size());
}

// Steps 1 and 2 of the lookup: the volume fallback, then the companion
// ladder, which moves to higher ids only and so ends.
const rangeinf_t* find_with_companions(const range_table_t& table, std::uint32_t id,
                                       std::int32_t volume) {
    const rangeinf_t* entry = table.find_at_most(id, volume);
    while (entry != nullptr && (entry->option & kRangeCompanionLadder) != 0) {
        const std::uint32_t n = active_companions();
        // A count of 1 stays on the current rung, 0 moves up by one id, and a larger count by one
        // less than itself: with 3, id 100 goes to 102, and on to 104 if 102 carries the option
        // too.
        if (n == 1) break;
        const std::uint32_t step = n == 0 ? 1u : n - 1;
        const rangeinf_t* up = table.find_at_most(id + step, volume);
        // Without an entry for this volume on the higher rung, the current entry stands.
        if (up == nullptr) break;
        id += step;
        entry = up;
    }
    return entry;
}

}  // namespace

const rangeinf_t* range_table_t::find(std::uint32_t id, std::uint32_t volume) const {
    const auto found = entries_.find(key(id, volume));
    return found != entries_.end() ? &found->second : nullptr;
}

const rangeinf_t* range_table_t::find_at_most(std::uint32_t id, std::int32_t volume) const {
    if (volume < 1) return nullptr;
    // With the id in the high half, the volumes of one id are neighbours in by_id_, in ascending
    // order.
    const std::uint64_t id_key = std::uint64_t{id} << 32;
    // The element before the upper bound has the largest key not above the one asked for. With
    // volumes 1 and 3 stored, volume 2 finds 1 and volume 5 finds 3.
    auto above = by_id_.upper_bound(id_key | static_cast<std::uint32_t>(volume));
    if (above == by_id_.begin()) return nullptr;
    --above;
    // The step back can land on a lower id, or on volume 0, which does not count as a match.
    if ((above->first >> 32) != id || static_cast<std::uint32_t>(above->first) < 1) return nullptr;
    return above->second;
}

// Searches above `low` up to and including `high`, whatever the volumes. With ids 10, 12 and 15,
// low 10 and high 14 give 12; high 11 then gives false.
bool range_table_t::highest_id_in(std::uint32_t low, std::uint32_t high,
                                  std::uint32_t& found) const {
    if (high <= low) return false;
    // The low half is all ones so that the volumes stored under `high` itself are included.
    auto above = by_id_.upper_bound((std::uint64_t{high} << 32) | 0xFFFFFFFFu);
    if (above == by_id_.begin()) return false;
    --above;
    const auto id = static_cast<std::uint32_t>(above->first >> 32);
    if (id <= low) return false;
    found = id;
    return true;
}

// Returns the existing entry when there is one, unchanged, so callers overwrite the shape and
// options themselves.
rangeinf_t& range_table_t::put(std::uint32_t id, std::uint32_t volume) {
    auto [at, made] = entries_.try_emplace(key(id, volume));
    if (made) {
        at->second.id = id;
        at->second.volume = volume;
        // by_id_ keeps a raw pointer to the element, so entries_ has to leave its elements in
        // place as it grows and when the table is moved.
        by_id_[(std::uint64_t{id} << 32) | volume] = &at->second;
    }
    return at->second;
}

// Takes one optional sign and stops at the first character that is not a digit: "12ab" gives 12,
// "-5" gives -5, and text without digits gives 0.
std::int32_t parse_range_number(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint32_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10u + static_cast<std::uint32_t>(text[at] - '0');
    // The value is built unsigned so that large numbers wrap: "4294967295" becomes -1, which the
    // callers cast back to 0xFFFFFFFF.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

range_table_t read_range_table(const doc_node_t& root) {
    range_table_t table;
    if (!root.is_object()) return table;
    // References wait until the arrays are all stored, so they may name entries that come later in
    // the document.
    std::map<std::uint64_t, reference_t> pending;
    for (const auto& [id_name, range] : root.object()->members) {
        if (!range.is_object()) continue;
        const auto id = static_cast<std::uint32_t>(parse_range_number(id_name));
        for (const auto& [volume_name, value] : range.object()->members) {
            const auto volume = static_cast<std::uint32_t>(parse_range_number(volume_name));
            if (value.is_array()) {
                rangeinf_t& entry = table.put(id, volume);
                entry.line_offsets.reset();
                read_shape(value, entry);
            } else if (value.is_object()) {
                pending[range_table_t::key(id, volume)] = read_reference(value);
            }
        }
    }
    resolve_references(table, pending);
    return table;
}

const range_table_t& load_range_table() {
    std::unique_ptr<range_table_t>& table = table_slot();
    if (!table) {
        // The slot is filled before reading starts, so a nested call would get the empty table
        // instead of starting a second load.
        table = std::make_unique<range_table_t>();
        const vdl_document_t document = vdl_load(kRangeTableName, false, false);
        *table = read_range_table(document.root);
    }
    return *table;
}

void release_range_table() {
    // Entry pointers and table references handed out earlier dangle after this.
    table_slot().reset();
}

void set_range_table_for_testing(range_table_t table) {
    // Replaces whatever the slot holds; load_range_table then returns this table without reading
    // the document.
    table_slot() = std::make_unique<range_table_t>(std::move(table));
}

const rangeinf_t* range_offsets(const range_query_t& query, std::int32_t volume) {
    const range_table_t& table = load_range_table();
    const auto id = static_cast<std::uint32_t>(query.id);
    const rangeinf_t* entry = find_with_companions(table, id, volume);
    if (entry == nullptr || (entry->option & kRangeBonusLadder) == 0 || query.bonus.empty())
        return entry;
    const std::int64_t bonus = bonus_of(query);
    if (bonus < 1) return entry;
    // Only ids that have entries can answer: walk those from the top rung
    // down instead of every number of the bonus.
    const std::uint64_t top = std::min<std::uint64_t>(std::uint64_t{id} + bonus, 0xFFFFFFFFu);
    std::uint32_t high = static_cast<std::uint32_t>(top), rung = 0;
    // With id 100, bonus 5 and ids 102 and 104 stored, 104 is tried first; if it has no entry for
    // the volume, 102 follows. An answer may lie above the top rung, since the companion ladder
    // applies to it as well.
    while (table.highest_id_in(id, high, rung)) {
        if (const rangeinf_t* found = find_with_companions(table, rung, volume)) return found;
        // Cannot wrap below zero, because a rung found here is greater than `id`.
        high = rung - 1;
    }
    // No higher rung serves this volume, so the entry found without the bonus is the answer.
    return entry;
}

}  // namespace vessik::battle::logic
