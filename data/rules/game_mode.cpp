// Difficulty records, drop tables and drop candidate lists.
#include "data/rules/game_mode.h"

#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "data/records/drop_table_names.h"
#include "data/records/master_tables.h"
#include "script/script_variables.h"

namespace info {
namespace {

using vessik::data::game_style;
using vessik::data::game_style_t;

// Selects difficulty records and joins two drop tables into candidate lists and weight lists. The
// game style picks one table and a signed difficulty value picks the other, and both are read
// through the common droppedinf_t record. merged_scan walks the difficulty table first and the
// style table second, so a difficulty record can hide the style record of its id. The list
// functions differ in the id kind they accept and in whether they test the level window or the
// interpolated weight. The record for the script variable "Difficulty" stays in one shared cache
// until that value changes or the cache is reset.
struct current_difficulty_t {
    // Starts at the largest 32-bit value, so the first call with any other Difficulty misses the
    // cache and looks the record up.
    std::int32_t value = 2147483647;
    difficultyinf_t record = default_difficultyinf();
};
current_difficulty_t& current() {
    static current_difficulty_t cache;
    return cache;
}

template <typename Table>
record_range_t<droppedinf_t> range_of(Table& table) {
    // The bounds are read after the load, so that they span the loaded records.
    table.ensure_loaded();
    return {table.records_begin(), table.records_end()};
}

template <typename Table>
droppedinf_t find_in(Table& table, std::uint32_t id) {
    // The id keeps its bit pattern as a signed key: 0x80000001 is looked up as -2147483647.
    return droppedinf_t(table.find(static_cast<std::int32_t>(id)).bytes());
}

// Calls `use` with the style drop table of the current game style.
template <typename Use>
auto with_mode_table(Use&& use) {
    // The return type is deduced, so `use` has to give the same type for each table. That is why
    // callers turn a table into a droppedinf_t range, a droppedinf_t record or a name.
    const game_style_t& style = game_style();
    const bool maze = style.maze_rank >= 1 && style.maze_rank <= 3;
    if (style.game_style == 1 && style.maze_rank == 1) return use(dropped_kaeraz1_table());
    // Rank 1 has already returned, so this takes ranks 2 and 3.
    if (style.game_style == 1 && maze) return use(dropped_kaeraz2_table());
    if (style.game_style == 3 && maze) return use(dropped_kodoku1_table());
    return use(dropped_table());
}

// Calls `use` with the drop table of a difficulty value; no value selects
// "btDroppedhard".
template <typename Use>
auto with_difficulty_table(std::int32_t difficulty, Use&& use) {
    if (difficulty == 0) return use(dropped_normal_table());
    if (difficulty == 1 || difficulty == -1) return use(dropped_easy_table());
    if (difficulty < -1) return use(dropped_veryeasy_table());
    // Reached with 2 and above, since 0, 1 and the negative values have returned.
    return use(dropped_nightmare_table());
}

// The record type a drop table holds, by name.
template <typename record_t, typename Order, typename Operation>
const char* record_type_name(const fld_table_t<record_t, Order, Operation>&) {
    if constexpr (std::is_same_v<record_t, droppedinf_kaeraz1_t>) return "droppedinf_kaeraz1_t";
    if constexpr (std::is_same_v<record_t, droppedinf_kaeraz2_t>) return "droppedinf_kaeraz2_t";
    if constexpr (std::is_same_v<record_t, droppedinf_kodoku1_t>) return "droppedinf_kodoku1_t";
    if constexpr (std::is_same_v<record_t, droppedinf_veryeasy_t>) return "droppedinf_veryeasy_t";
    if constexpr (std::is_same_v<record_t, droppedinf_easy_t>) return "droppedinf_easy_t";
    if constexpr (std::is_same_v<record_t, droppedinf_normal_t>) return "droppedinf_normal_t";
    if constexpr (std::is_same_v<record_t, droppedinf_hard_t>) return "droppedinf_hard_t";
    if constexpr (std::is_same_v<record_t, droppedinf_nightmare_t>) return "droppedinf_nightmare_t";
    if constexpr (std::is_same_v<record_t, droppedinf_nml_dungeon_t>)
        return "droppedinf_nml_dungeon_t";
    return "";
}

// The top byte of an id is its kind: 0x01000005 has kind 0x01 and low bits 5.
std::uint32_t kind_of(std::uint32_t id) {
    return id >> 24;
}

// Accepts kinds 0x02 to 0x7f except 0x26, 0x29 and 0x2a. Kind 0x2a enters none of the candidate or
// weight lists, though admitted_drop_records still returns it.
bool is_other_kind(std::uint32_t id) {
    // Kinds 0x80 and above have to be refused here, because the default case below would accept
    // them.
    if (id >= 0x80000000u) return false;
    switch (kind_of(id)) {
        case 0x00:
        case 0x01:
        case 0x26:
        case 0x29:
        case 0x2a:
            return false;
        default:
            return true;
    }
}

// Visits the available difficulty-table records, then the style-table
// records whose ids were not visited.
template <typename Visit>
void merged_scan(std::int32_t difficulty, Visit&& visit) {
    std::unordered_set<std::uint32_t> seen;
    const game_style_t& style = game_style();
    for (const droppedinf_t record : dropped_for_difficulty(difficulty)) {
        // A record skipped here is not entered in `seen`, so the style table's record of that id
        // is still visited.
        if (!drop_available(record, style)) continue;
        visit(record);
        // The id is marked whatever `visit` made of it. A difficulty record that then fails the
        // level window or has no weight therefore still hides the style record of its id.
        seen.insert(record.id());
    }
    for (const droppedinf_t record : dropped_for_mode())
        if (!seen.contains(record.id())) visit(record);
}

template <typename Kind>
std::vector<std::uint32_t> candidates(std::int32_t difficulty, std::int32_t level, Kind kind) {
    std::vector<std::uint32_t> ids;
    // Just a starting capacity; the list grows past 5 when more ids pass.
    ids.reserve(5);
    merged_scan(difficulty, [&](const droppedinf_t& record) {
        if (kind(record.id()) && drop_level_window(record, level)) ids.push_back(record.id());
    });
    return ids;
}

template <typename Kind>
drop_weights_t weights(std::int32_t difficulty, std::int32_t level, Kind kind) {
    drop_weights_t list;
    // The scan visits at most the records of both tables, so this capacity is enough without
    // regrowth.
    list.entries.reserve(dropped_for_difficulty(difficulty).size() + dropped_for_mode().size());
    merged_scan(difficulty, [&](const droppedinf_t& record) {
        if (!kind(record.id())) return;
        const double w = interpolate_percent(record, level);
        // Records without weight at this level stay out, which keeps `sum` equal to the total of
        // the stored entries.
        if (w > 0) {
            list.entries.push_back({w, record.id()});
            list.sum += w;
        }
    });
    return list;
}

const auto kKind01 = [](std::uint32_t id) { return kind_of(id) == 0x01; };
const auto kKind00 = [](std::uint32_t id) { return kind_of(id) == 0x00; };
const auto kKind29 = [](std::uint32_t id) { return kind_of(id) == 0x29; };

}  // namespace

difficultyinf_t default_difficultyinf() {
    // Static because the returned record is built from a pointer to these bytes, which must
    // outlive the call. Value initialisation gives the zeros, and memcpy writes the floats without
    // asking for aligned offsets.
    static const std::array<std::uint8_t, difficultyinf_t::kRecordSize> kBytes = [] {
        std::array<std::uint8_t, difficultyinf_t::kRecordSize> bytes{};
        const float one = 1.0f;
        for (std::uint32_t k = 0; k < difficultyinf_t::kMultiplier.count; ++k)
            std::memcpy(&bytes[difficultyinf_t::kMultiplier.offset + 4 * k], &one, 4);
        std::memcpy(&bytes[difficultyinf_t::kRewardRate.offset], &one, 4);
        return bytes;
    }();
    return difficultyinf_t(kBytes.data());
}

// Both searches move from the value towards zero and count on ascending ids to find the nearest
// record. With ids -3, -1, 0, 2 and 5, a value of -2 gives -1, -9 gives -3, 3 gives 2 and 9 gives
// 5.
difficultyinf_t difficultyinf_for(std::int32_t value) {
    const record_range_t<difficultyinf_t> records = difficulty_table().records();
    if (records.empty()) return default_difficultyinf();
    if (value == 0) {
        const difficultyinf_t found = difficulty_table().find(0);
        return found ? found : default_difficultyinf();
    }
    if (value < 0) {
        for (const difficultyinf_t record : records)
            if (record.id() >= value) return record;
        // Reached when each id lies below the value.
        return records[0];
    }
    // The test comes before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index does not wrap inside it.
    for (std::size_t k = records.size(); k-- > 0;)
        if (records[k].id() <= value) return records[k];
    return records[records.size() - 1];
}

difficultyinf_t current_difficultyinf() {
    const std::int32_t value = GetScriptVar("Difficulty");
    current_difficulty_t& cache = current();
    // The table is searched again just when the script variable has changed, so reloaded records
    // are picked up after reset_current_difficulty and not by themselves.
    if (value != cache.value) {
        cache.value = value;
        cache.record = difficultyinf_for(value);
    }
    return cache.record;
}

void reset_current_difficulty() {
    // Puts the starting value back along with the default record, so the next query searches again
    // even if Difficulty is unchanged.
    current() = current_difficulty_t{};
}

std::string BTL_GetDropInfName() {
    const auto name = [](auto& table) { return record_type_name(table); };
    // The style table's type comes first, then the difficulty table's. The lambda uses the table's
    // type alone and does not ask it to load.
    return std::string(with_mode_table(name)) + "+" +
           with_difficulty_table(GetScriptVar("Difficulty"), name);
}

record_range_t<droppedinf_t> dropped_for_mode() {
    return with_mode_table([](auto& table) { return range_of(table); });
}

droppedinf_t dropped_for_mode_find(std::uint32_t id) {
    return with_mode_table([id](auto& table) { return find_in(table, id); });
}

record_range_t<droppedinf_t> dropped_for_difficulty(std::int32_t difficulty) {
    return with_difficulty_table(difficulty, [](auto& table) { return range_of(table); });
}

droppedinf_t dropped_for_difficulty_find(std::uint32_t id, std::int32_t difficulty) {
    return with_difficulty_table(difficulty, [id](auto& table) { return find_in(table, id); });
}

// The cases follow with_mode_table: bit 0x10 for style 1 at rank 1, 0x20 for style 1 at ranks 2
// and 3, 0x80 for style 3, and 0x01 for the remaining styles. Bits 0x11 thus admit a record in
// style 0 and in style 1 at rank 1, but not at rank 2. Styles 1 and 3 with a rank outside 1 to 3
// admit nothing.
bool drop_available(const droppedinf_t& record, const game_style_t& style) {
    const std::uint8_t bits = record.style_bits();
    const bool maze = style.maze_rank >= 1 && style.maze_rank <= 3;
    if (style.game_style == 1) {
        if (style.maze_rank == 1) return (bits & 0x10) != 0;
        return maze && (bits & 0x20) != 0;
    }
    if (style.game_style == 3) return maze && (bits & 0x80) != 0;
    return (bits & 0x01) != 0;
}

std::vector<std::uint32_t> drop_candidates(std::int32_t difficulty, std::int32_t level) {
    return candidates(difficulty, level, kKind01);
}

// Applies no kind or level test, so the caller gets kinds that the other lists leave out.
std::vector<droppedinf_t> admitted_drop_records(std::int32_t difficulty) {
    std::vector<droppedinf_t> records;
    merged_scan(difficulty, [&](const droppedinf_t& record) { records.push_back(record); });
    return records;
}

std::vector<std::uint32_t> drop_other_candidates(std::int32_t difficulty, std::int32_t level) {
    return candidates(difficulty, level, is_other_kind);
}

std::vector<std::uint32_t> drop_plain_candidates(std::int32_t difficulty, std::int32_t level) {
    return candidates(difficulty, level, kKind00);
}

std::vector<std::uint32_t> drop_stop_candidates(std::int32_t difficulty, std::int32_t level) {
    return candidates(difficulty, level, [](std::uint32_t id) { return kind_of(id) == 0x26; });
}

drop_weights_t drop_list(std::int32_t difficulty, std::int32_t level) {
    return weights(difficulty, level, kKind01);
}

drop_weights_t drop_list_for(std::int32_t difficulty, std::int32_t level) {
    return weights(difficulty, level, is_other_kind);
}

drop_weights_t drop_plain_list(std::int32_t difficulty, std::int32_t level) {
    return weights(difficulty, level, kKind00);
}

drop_weights_t drop_records_for_difficulty(std::int32_t difficulty, std::int32_t level) {
    return weights(difficulty, level, kKind29);
}

bool drop_level_window(const droppedinf_t& record, std::int32_t level) {
    const std::int32_t step = record.level_step();
    // Has to precede the remainder below, which would divide by zero.
    if (step == 0) return false;
    if (level < record.level_lo() || level > record.level_hi()) return false;
    // With lo 5, hi 20 and step 5 the levels 5, 10, 15 and 20 pass; level 12 leaves 7 % 5 = 2 and
    // fails.
    return (level - record.level_lo()) % step == 0;
}

double interpolate_percent(const droppedinf_t& record, std::int32_t level) {
    for (std::uint32_t row = 0; row < 2; ++row) {
        const std::int32_t lo = record.weight_lo(row);
        const std::int32_t hi = record.weight_hi(row);
        // Both ends are inclusive, so a level shared by the two rows is answered by row 0.
        if (level < lo || level > hi) continue;
        // A row of a single level takes its `to` weight, which also avoids 0 / 0. For lo 10, hi
        // 20, from 100 and to 300, level 15 gives t = 0.5, v = 200 and a result of 2.0.
        const double t = hi == lo ? 1.0 : static_cast<double>(level - lo) / (hi - lo);
        const double from = record.weight_from(row);
        const double to = record.weight_to(row);
        double v = from;
        if (from != to) v += (to - from) * t;
        return v / 100.0 > 0.0 ? v / 100.0 : 0.0;
    }
    return 0.0;
}

std::uint32_t drop_group_id(std::int32_t kind, bool flag) {
    // The results 1 to 9 and 19 do not overlap 21 to 29 and 39, so 0 is left to mean no group.
    if ((kind >= 1 && kind <= 9) || kind == 19)
        return static_cast<std::uint32_t>(flag ? kind : kind + 20);
    return 0;
}

}  // namespace info
