// The bonus flags of a use and the misdirection they may cause. The first
// flag (passive 132) lifts the targeting and line-of-fire checks of the
// target computation; the second (passive 26) misdirects the use: the user
// turns to another direction before the use is aimed. Both draws come from
// the dungeon record's stream 1.
#pragma once

#include <cstdint>

#include "battle/resolver/skill_resolver.h"
#include "data/rules/random_picks.h"

namespace vessik::battle::logic {

// The dungeon record's stream of the misdirect chance and direction.
inline constexpr std::size_t kMisdirectStream = 1;
// The battle configuration real of the misdirect chance, and its default.
inline constexpr std::int32_t kMisdirectChanceConfig = 31;
inline constexpr double kMisdirectChanceDefault = 0.5;

// The two flags of `user`'s use. A party unit gets none unless the use has a
// skill record, no alternative record, and that record has bit 7 of byte 84
// or bit 6 of byte 80. A chance of 1 or more misdirects without a draw, one
// of 0 or less never does.
bonus_flags_t compute_bonus_flags(const unit::unit_t& user, const use_context_t& use);

// The misdirected facing: a uniform draw d in 0..6, or 7 when d is the
// current facing, so the user never keeps its old direction.
std::int32_t misdirected_direction(Xorshift::xorshift_t<32>& engine, std::int32_t current);

}  // namespace vessik::battle::logic
