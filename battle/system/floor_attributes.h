// The floor's attribute flags: the flag word of the battle's difficulty
// record, kept apart from the reveal flags of the floor state. Bit 1 skills
// cost no MP, bit 2 party units keep 1 HP through turn-end changes, bit 4
// they lose at most 1 per cause at turn end, bit 5 no TP is consumed, bit 8
// the marker refreshes are forced, bit 9 enemies count as seen. (The TP
// consumption factor follows the floor state's accelerated hunger instead.)
// The expedition's record keeps a copy (BTL_OnInitializedFloor).
#pragma once

#include <cstdint>

#include "data/records/difficulty_record.h"

namespace vessik::battle {

// The second byte of the expedition record's copy is the map state the floor
// grants at once: bit 8 the floor map revealed (also the force flag of the
// marker refreshes), bit 9 the enemies marked (they count as seen), bit 10
// the traps marked, bit 11 the items marked. Forgetting the map clears the
// four; the low byte holds the flags of the turn-end rules, never a reveal.
inline constexpr std::uint32_t kRevealsMap = 0x100;
inline constexpr std::uint32_t kMarksEnemies = 0x200;
inline constexpr std::uint32_t kMarksTraps = 0x400;
inline constexpr std::uint32_t kMarksItems = 0x800;
inline constexpr std::uint32_t kMapStateBits =
    kRevealsMap | kMarksEnemies | kMarksTraps | kMarksItems;

// The attribute flags under `difficulty`, 0 without a record.
inline std::uint32_t floor_attributes(const info::difficultyinf_t& difficulty) {
    return difficulty ? difficulty.flags() : 0;
}

}  // namespace vessik::battle
