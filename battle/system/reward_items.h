// Reward items: a set drawn from the difficulty's drop tables into eight
// bins (equipment matched to the three lead units, armour, accessories and
// three kinds of consumables), taken out in a fixed order per reward rank,
// laid around a cell and shown dropping with their labels; rare items by
// chance. The battle's item and acquisition engines are left as they were,
// so the same battle state always yields the same rewards.
#pragma once

#include <cstdint>

namespace vessik::battle {

class system_t;

// The script function. `x`, `y` are script cells (none: -2147483648, then
// the centre of the first room); `direction` 0 to 7 (else 4) turns the cell
// search; a `rare` switch of at least the float epsilon allows rare items;
// `exclude` leaves out the records marked so. The result tells the caller
// what the rewarded enemy `id` yields: the kotodama's variant (1 to 15), the
// negated youkon amount, or 0 (always 0 for id 0 and without a battle).
double _BTL_AddRewardItem(std::int32_t x, std::int32_t y, std::int32_t direction, float rare,
                          std::int32_t id, bool exclude);

}  // namespace vessik::battle
