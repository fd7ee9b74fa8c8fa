// Lookups in the room and field tables.
#include "dungeon/room_tables.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/win/code_page.h"

namespace vessik::stratum {

namespace {

// Finds room and field records by binary search, so the tables must be sorted by the same keys the
// searches compare. Room ids from kExactKeys up must match exactly, while lower ones may share a
// key and fall back to a nearby record. Field lookups fall back to a default record, which is
// remembered until unload_floor_tables drops it along with the tables.
constexpr std::uint32_t kExactKeys = 1000;
constexpr std::size_t kKeyLimit = 256;

// Kept in a function of its own because default_fieldinf fills it and unload_floor_tables has to
// empty it.
std::optional<fieldinf_t>& remembered_default() {
    static std::optional<fieldinf_t> record;
    return record;
}

// The first record index of [low, high) whose key is not below `key`
// (with `upper`, above it).
std::size_t room_bound(const record_range_t<roominf_t>& records, std::size_t low, std::size_t high,
                       std::uint32_t key, bool upper) {
    // The answer stays within low to high, and the range shrinks on each turn. A result equal to
    // the original high means no record qualified, so callers check before indexing.
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const std::uint32_t at = records[mid].key();
        if (upper ? at <= key : at < key)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The first field record whose name is not below `name`.
std::size_t field_bound(const record_range_t<fieldinf_record_t>& records, std::string_view name) {
    std::size_t low = 0, high = records.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (compare_field_names(records[mid].name(), name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

room_table_t& room_table() {
    static room_table_t table("btRoom");
    return table;
}

field_table_t& field_table() {
    static field_table_t table("btField");
    return table;
}

// For keys 5, 5, 5, 9, 1000 the split is 4. Id 5 draws one of the first three, id 7 takes the next
// key, 9, and id 12 falls back to the last record below the split, again 9. Id 1001 finds nothing
// and yields a default record.
roominf_t find_roominf(std::uint32_t id, core::xorshift128_t& engine) {
    const record_range_t<roominf_t> records = room_table().records();
    const std::size_t split = room_bound(records, 0, records.size(), kExactKeys, false);
    if (id >= kExactKeys) {
        const std::size_t at = room_bound(records, split, records.size(), id, false);
        return at < records.size() && records[at].key() == id ? records[at] : roominf_t();
    }
    if (split == 0) return roominf_t();
    const std::size_t first = room_bound(records, 0, split, id, false);
    const std::size_t last = room_bound(records, first, split, id, true);
    if (first < last) {
        // A single match takes no draw, so the engine advances only when there is a real choice.
        if (last - first == 1) return records[first];
        const auto pick =
            core::random_uniform_int(engine, {0, static_cast<std::int32_t>(last - first - 1)});
        return records[first + static_cast<std::size_t>(pick)];
    }
    return first < split ? records[first] : records[split - 1];
}

// The reference may point into the remembered record, so it must not be held across
// unload_floor_tables. The zero record is not remembered, and the next call searches again.
const fieldinf_t& default_fieldinf() {
    static const fieldinf_t kZero{};
    std::optional<fieldinf_t>& remembered = remembered_default();
    if (remembered) return *remembered;
    const record_range_t<fieldinf_record_t> records = field_table().records();
    const std::size_t at = field_bound(records, "");
    if (at < records.size() && records[at].name().empty()) {
        remembered = fieldinf_t::from_bytes(records[at].bytes());
        return *remembered;
    }
    return kZero;
}

// Keys are upper-cased before the search, so the names in the table must be stored in upper case
// to match. An empty key, one of 256 bytes or more, or an unknown one gives the default record.
fieldinf_t find_fieldinf(std::string_view key) {
    if (key.empty() || key.size() >= kKeyLimit) return default_fieldinf();
    const std::string upper = win::UpperCaseAscii932(key);
    const record_range_t<fieldinf_record_t> records = field_table().records();
    const std::size_t at = field_bound(records, upper);
    if (at >= records.size() || records[at].name() != upper) return default_fieldinf();
    fieldinf_t found = fieldinf_t::from_bytes(records[at].bytes());
    // A NaN scale in the record stands for the default's scale; the other fields remain the
    // record's own.
    if (std::isnan(found.scale)) found.scale = default_fieldinf().scale;
    return found;
}

void unload_floor_tables() {
    // Without this reset, a table loaded later would still be answered with the old default.
    remembered_default().reset();
    fld_unload(room_table());
    fld_unload(field_table());
}

}  // namespace vessik::stratum
