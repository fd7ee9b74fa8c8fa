// The record bits and unit traits the computer units' skill choice reads:
// a btSkill flag bit by its record offset, the side flags and what they
// mark, and whether a unit is harmless.
#pragma once

#include <cstdint>

#include "battle/units/unit_object.h"
#include "data/records/skill_record.h"

namespace vessik::battle::logic {

// Bit `bit` of the btSkill flag byte at record offset `offset` (0x4C to
// 0x57).
inline bool skill_bit(const info::skillinf_t& skill, std::uint32_t offset, std::uint32_t bit) {
    return ((skill.flag_byte(offset - 0x4C) >> bit) & 1u) != 0;
}
// Bit 7 of byte 0x54 (a basic attack) or bit 6 of byte 0x50.
inline bool is_attack_kind(const info::skillinf_t& skill) {
    return skill_bit(skill, 0x54, 7) || skill_bit(skill, 0x50, 6);
}
// Bit 5 of byte 0x54.
inline bool is_hostile_skill(const info::skillinf_t& skill) {
    return skill_bit(skill, 0x54, 5);
}
// Bit 6 of byte 0x57: empty and unscored plans are kept.
inline bool keeps_misses(const info::skillinf_t& skill) {
    return skill_bit(skill, 0x57, 6);
}

inline std::uint32_t player_side_flags(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}
inline std::uint32_t enemy_side_flags(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}
inline bool is_player_unit(const unit::unit_t& unit) {
    return (player_side_flags(unit) & 0x01u) != 0;
}
inline bool is_companion(const unit::unit_t& unit) {
    return (player_side_flags(unit) & 0x02u) != 0;
}
inline bool is_boss(const unit::unit_t& unit) {
    return (enemy_side_flags(unit) & 0x02u) != 0;
}
// The unit-table object flag, for enemies also their nap condition.
inline bool is_harmless(const unit::unit_t& unit) {
    return unit.has_record_flag() || unit.has_harmless_condition();
}
// Byte 0x45 bit 6 of the unit's current btUnit record.
inline bool unit_record_bit_45_6(const unit::unit_t& unit) {
    return unit.current_record() && (unit.current_record().flags69() & 0x40) != 0;
}

}  // namespace vessik::battle::logic
