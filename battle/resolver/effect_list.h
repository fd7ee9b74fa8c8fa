// The effect list of a skill use: the effect rows the resolution turns into
// actions, in the order it runs them, and the four effect records the
// resolution builds itself for the actions no table row asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "data/records/skill_record.h"

namespace vessik::battle::logic {

// The id bit that marks a skill's effect rows.
inline constexpr std::int32_t kEffectRowBit = 0x00800000;

// The effect list of `skill`: its effect rows (the table's records whose id
// is the skill's with kEffectRowBit set) sorted by their order field, then
// those with bit 0x20 of byte 85, the skill's own record, and the others.
// Rows of one order keep their table order. Empty for no skill.
std::vector<info::skillinf_t> effect_list(const info::skillinf_t& skill);

// The records the resolution builds itself, by the kind they carry.
enum class own_effect_t : std::int32_t {
    inflict = 28,
    bad_condition = 60,
    hug_condition = 64,
    auto_capture = 74,
};

// The record of `which`: all zero but its kind, the first integer
// parameter 0, the other four 0x80000000, the four reals quiet NaNs and
// bit 0x20 of byte 84 set. Built once per program run, never freed.
info::skillinf_t own_effect_record(own_effect_t which);

}  // namespace vessik::battle::logic
