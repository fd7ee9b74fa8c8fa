// The floor's attribute flags: the flag word of the battle's difficulty
// record, kept apart from the reveal flags of the floor state. Bit 1 skills
// cost no MP, bit 2 party units keep 1 HP through turn-end changes, bit 4
// they lose at most 1 per cause at turn end, bit 5 no TP is consumed, bit 8
// the marker refreshes are forced, bit 9 enemies count as seen, bit 10 the
// TP consumption factor applies. The expedition's record keeps a copy
// (BTL_OnInitializedFloor).
#pragma once

#include <cstdint>

#include "data/difficulty_record.h"

namespace vessik::battle {

// The attribute flags under `difficulty`, 0 without a record.
inline std::uint32_t floor_attributes(const info::difficultyinf_t& difficulty) {
    return difficulty ? difficulty.flags() : 0;
}

}  // namespace vessik::battle
