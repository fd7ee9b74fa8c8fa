// The floor change, which moves the game's progress values to the next
// floor (with or without a battle), and the entering of a floor record.
// The floor load itself is the battle system's (system.h).
#pragma once

#include <cstdint>

#include "data/records/floor_record.h"

namespace vessik::battle {

// Progress values ("ivalue" entries).
inline constexpr std::uint32_t kFloorWordVar = 6;
inline constexpr std::uint32_t kFloorSerialVar = 7;
inline constexpr std::uint32_t kFloorLevelVar = 18;
inline constexpr std::uint32_t kMonsterRequestVar = 22;
inline constexpr std::uint32_t kContinuationVar = 33;

// Makes a floor record the current floor: a boss floor with rest is entered
// as its rest floor first, and in a maze-like run every rest floor is a
// boss floor. Always true.
bool enter_floor_record(const info::floorinf_t& record);

// The floor change by the flags: first (advance past a rest floor), second
// (a monster floor may follow a normal floor; a boss floor stays), third
// (the floor becomes an event floor). False when no floor is current or no
// record follows.
bool _BTL_NextFloor(bool first, bool second, bool third);

}  // namespace vessik::battle
