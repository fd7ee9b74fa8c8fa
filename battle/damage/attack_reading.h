// How the damage code reads its records: the attack effect's bytes by
// record offset, the class of an attack, a unit's race and flag bytes, and
// a passive entry's value by the target's rank. Shared by the attack, its
// damage formula and its dealing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/units/unit_object.h"
#include "data/records/passive_record.h"
#include "data/records/skill_record.h"
#include "platform/win/byte_order.h"

namespace vessik::battle::logic {

// Byte `offset` of the effect record.
inline std::uint8_t effect_byte(const info::skillinf_t& effect, std::size_t offset) {
    return effect.bytes()[offset];
}
inline bool effect_bit(const info::skillinf_t& effect, std::size_t offset, unsigned bit) {
    return ((effect_byte(effect, offset) >> bit) & 1u) != 0;
}
inline std::int32_t effect_int(const info::skillinf_t& effect, std::size_t offset) {
    return win::ReadLeI32(effect.bytes() + offset);
}
inline float effect_float(const info::skillinf_t& effect, std::size_t offset) {
    return win::ReadLeFloat(effect.bytes() + offset);
}
// The signed percentages at offsets 40 (critical), 41 (evasion), 42 (death).
inline std::int32_t effect_percent(const info::skillinf_t& effect, std::size_t offset) {
    return static_cast<std::int8_t>(effect_byte(effect, offset));
}

// The party flag byte (bit 0 the player's party) and the rank flag byte.
inline std::uint32_t side_flags(const unit::unit_t& unit) {
    return unit.flags() & 0xFFu;
}
inline std::uint32_t rank_flags(const unit::unit_t& unit) {
    return (unit.flags() >> 8) & 0xFFu;
}

// The race of the unit's current btUnit record (offset 28); 0 without one.
inline std::int32_t unit_race(const unit::unit_t& unit) {
    const info::unitinf_t& record = unit.current_record();
    return record ? win::ReadLeI32(record.bytes() + 28) : 0;
}
inline std::uint8_t unit_byte(const unit::unit_t& unit, std::size_t offset) {
    const info::unitinf_t& record = unit.current_record();
    return record ? record.bytes()[offset] : std::uint8_t{0};
}

// Class 1: bit 0 of effect byte 32, or its bit 1 for an attacker whose
// btUnit record has bit 6 of byte 72.
inline bool is_class_one(const info::skillinf_t& effect, const unit::unit_t& attacker) {
    return effect_bit(effect, 32, 0) ||
           (effect_bit(effect, 32, 1) && (unit_byte(attacker, 72) & 0x40) != 0);
}

// val1, val2 or val3 of the entry for rank index 0, 1 or 2.
inline double rank_value(const info::passiveinf_t& record, std::int32_t rank_index) {
    return record.amount(static_cast<std::uint32_t>(rank_index));
}

}  // namespace vessik::battle::logic
