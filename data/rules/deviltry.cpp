// Building deviltry sets and their holders.
#include "data/rules/deviltry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/records/master_tables.h"
#include "platform/win/byte_order.h"

namespace info {
namespace {

// A skill flag that puts the entry after the main list.
constexpr std::uint8_t kTailSkill = 0x20;
// Where an entry's fields start inside its record.
constexpr std::size_t kTailOffset = 16;
constexpr std::int32_t kFullLimit = 99;

deviltry_holder_t g_battle;
deviltry_holder_t g_full;

// A default target becomes the record's own id over the whole range; the
// records are the table's loaded copy, never the file.
void rewrite_default_target(const deviltryinf_t& record) {
    auto* bytes = const_cast<std::uint8_t*>(record.bytes());
    win::WriteLe32(bytes + 12, 0);                                        // use_default
    win::WriteLe32(bytes + 16, static_cast<std::uint32_t>(record.id()));  // target
    win::WriteLe16(bytes + 20, 0);                                        // target_lo
    win::WriteLe16(bytes + 22, 32767);                                    // target_hi
    win::WriteLeFloat(bytes + 24, 1.0f);                                  // target_weight
}

// One unit in the last place away from zero; 0 gives the smallest positive
// real, infinities and NaN stay.
float away_from_zero(float slope) {
    if (slope == 0.0f) return std::numeric_limits<float>::denorm_min();
    if (!std::isfinite(slope)) return slope;
    return std::nextafter(slope, slope > 0 ? std::numeric_limits<float>::infinity()
                                           : -std::numeric_limits<float>::infinity());
}

std::uint32_t sort_key(const record_entry_t& entry) {
    const skillinf_t skill = skillinf_by_id(win::ReadLeI32(entry.record));
    return skill ? skill.item_flags() : 2147483647u;
}

}  // namespace

deviltry_set_t build_deviltry(std::uint32_t limit) {
    deviltry_set_t set;
    std::vector<record_entry_t> tail;
    std::map<std::int32_t, std::int32_t> need_map;
    std::int32_t c = 0;
    for (const deviltryinf_t record : deviltry_table().records()) {
        if (record.need() > limit) continue;
        const skillinf_t skill = skillinf_by_id(record.id());
        if (!skill) continue;
        if (record.use_default() != 0) rewrite_default_target(record);
        const record_entry_t entry{record.bytes() + kTailOffset, 0, 1};
        if ((skill.skill_flags() & kTailSkill) != 0) {
            tail.push_back(entry);
            continue;
        }
        set.entries.push_back(entry);
        set.max_rank = std::max<std::int32_t>(set.max_rank, skill.rank());
        c = std::max<std::int32_t>(c + 1, record.count());
        std::int32_t& need = need_map[skill.rank()];
        need = std::max(need, c);
    }
    std::int32_t previous_rank = 0;
    std::int32_t previous_count = 0;
    for (const auto& [rank, count] : need_map) {
        const double slope =
            static_cast<double>(rank - previous_rank) / static_cast<double>(count - previous_count);
        set.curve[rank] = away_from_zero(static_cast<float>(slope));
        previous_rank = rank;
        previous_count = count;
    }
    std::stable_sort(
        set.entries.begin(), set.entries.end(),
        [](const record_entry_t& a, const record_entry_t& b) { return sort_key(a) < sort_key(b); });
    set.entries.insert(set.entries.end(), tail.begin(), tail.end());
    return set;
}

deviltry_holder_t& battle_deviltry() {
    return g_battle;
}

const deviltry_set_t& full_deviltry() {
    if (g_full.get() == nullptr)
        g_full.reset(std::make_unique<deviltry_set_t>(build_deviltry(kFullLimit)), kFullLimit);
    return *g_full.get();
}

void release_deviltry_sets() {
    g_battle.reset();
    g_full.reset();
}

}  // namespace info
