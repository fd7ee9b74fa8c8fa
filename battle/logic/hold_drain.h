// What holding a unit costs at the turn end: the holder's drain passives
// name an attack row whose damage on the held unit the holder pays.
#pragma once

#include <cstdint>
#include <optional>

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The damage that the first "btSkill" row of id `effect_id` of kind 2 (an
// attack) whose level (bytes 6-7) is at most `level` deals to `held` by the
// damage formula, with the unit that holds `held` as the attacker. None
// when `held` has no holder, is below 1 HP, or no such row exists. Neither
// unit's HP changes here: the turn end's HP collection charges the amount.
std::optional<double> hold_drain_amount(unit::unit_t& held, std::int32_t effect_id,
                                        std::int32_t level);

}  // namespace vessik::battle::logic
