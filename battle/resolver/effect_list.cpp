// The effect list of a skill use and the resolution's own effect records.
#include "battle/resolver/effect_list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "data/records/master_tables.h"

namespace vessik::battle::logic {
namespace {

// Byte 85, bit 0x20: the row runs before the skill's own record.
constexpr std::uint32_t kEarlyByte = 85 - 76;
constexpr std::uint8_t kEarlyBit = 0x20;

using record_bytes_t = std::array<std::uint8_t, info::skillinf_t::kRecordSize>;

// Writes the lowest byte first whatever the host's byte order: 0x80000000 becomes 00 00 00 80.
// Nothing checks that the four bytes fit in the record.
void put_u32(record_bytes_t& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

record_bytes_t make_own_record(std::int32_t kind) {
    record_bytes_t bytes{};
    put_u32(bytes, 28, static_cast<std::uint32_t>(kind));
    // The first integer parameter is 0; the other four are unset.
    for (std::size_t i = 1; i < 5; ++i) put_u32(bytes, 32 + 4 * i, 0x80000000u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nan_bits = 0;
    // Copying the bits with memcpy avoids reading a float through an integer pointer, which the
    // language forbids.
    std::memcpy(&nan_bits, &nan, sizeof nan_bits);
    for (std::size_t i = 0; i < 4; ++i) put_u32(bytes, 52 + 4 * i, nan_bits);
    bytes[84] |= 0x20;
    return bytes;
}

}  // namespace

// The skill's own record sits between its early and its other rows. Rows ordered 1, 2, 3 of which
// 2 and 3 have the early bit give 2, 3, the skill, 1.
std::vector<info::skillinf_t> effect_list(const info::skillinf_t& skill) {
    std::vector<info::skillinf_t> list;
    if (!skill) return list;
    std::vector<info::skillinf_t> rows;
    for (const info::skillinf_t row : info::skill_table().equal_range(skill.id() | kEffectRowBit))
        rows.push_back(row);
    // A stable sort keeps rows of equal order as the table lists them.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const info::skillinf_t& a, const info::skillinf_t& b) { return a.order() < b.order(); });
    // The partition must be stable too, or it would undo the sort within each group. The result
    // points at the first row without the early bit.
    const auto late = std::stable_partition(
        rows.begin(), rows.end(),
        [](const info::skillinf_t& r) { return (r.flag_byte(kEarlyByte) & kEarlyBit) != 0; });
    list.reserve(rows.size() + 1);
    list.insert(list.end(), rows.begin(), late);
    list.push_back(skill);
    list.insert(list.end(), late, rows.end());
    return list;
}

info::skillinf_t own_effect_record(own_effect_t which) {
    // Thread-safe local statics, each built on its first use.
    static const record_bytes_t inflict = make_own_record(28);
    // Kinds 60, 64 and 74 have no row in the action factory, so make_action returns null for these
    // records, while kind 28 builds an action.
    static const record_bytes_t bad_condition = make_own_record(60);
    static const record_bytes_t hug_condition = make_own_record(64);
    static const record_bytes_t auto_capture = make_own_record(74);
    // The arrays are static, so the bytes behind the returned record keep their address for the
    // rest of the run.
    switch (which) {
        case own_effect_t::inflict:
            return info::skillinf_t(inflict.data());
        case own_effect_t::bad_condition:
            return info::skillinf_t(bad_condition.data());
        case own_effect_t::hug_condition:
            return info::skillinf_t(hug_condition.data());
        case own_effect_t::auto_capture:
            return info::skillinf_t(auto_capture.data());
    }
    return {};
}

}  // namespace vessik::battle::logic
