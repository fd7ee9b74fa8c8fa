// The battle's seeds: the four-word battle seed made from the game's seed
// and the floor being entered, and the 64-bit engines seeded from one of its
// words. Their outputs are part of saved battles and pinned by golden tests.
#pragma once

#include <array>
#include <cstdint>

#include "core/random_engine.h"

namespace vessik::battle {

using seed_t = std::array<std::uint32_t, 4>;
using engine64_t = Xorshift::xorshift_t<64>;

// The 64-bit engine's state when a seed would leave it all zero.
inline constexpr std::uint32_t kDefaultEngineHigh = 0x0139408Du;
inline constexpr std::uint32_t kDefaultEngineLow = 0xCBBF7A44u;

// From "ivalue" entries 6 to 11 (the floor word, the floor serial and the
// game's four seed words; absent entries read 0). Depends on nothing else.
seed_t make_seed();

// Low word 0xCBBF7A44, high word seed[selector & 3] rotated left by
// (selector & 31); then `skip` steps.
void make_seeded_engine(engine64_t& engine, const seed_t& seed, std::uint32_t selector,
                        std::uint32_t skip);

}  // namespace vessik::battle
