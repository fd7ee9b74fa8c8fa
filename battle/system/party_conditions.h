// After the party is placed on a new floor: the passives that do not
// outlive a floor leave the player and every companion on the floor, their
// actors are brought up to date, and a one-shot carry-over ("ivalue" 22)
// can give the player some conditions back. Companions that did not come
// onto the floor lose their own passive entries.
#pragma once

#include <map>
#include <memory>

#include "core/driver.h"

namespace vessik::battle {

class system_t;
namespace unit {
class unit_t;
}

// The carry-over skill whose kind-4 effect rows name the conditions given
// back and their values by rank.
inline constexpr std::int32_t kCarryOverSkill = 0x1000055;

void refresh_party_conditions(
    system_t& system, const driver::node_ptr* player_chain,
    const std::map<std::shared_ptr<unit::unit_t>, driver::node_ptr>* companions);
// The commands it makes hang after `chain`.
void refresh_unit_conditions(system_t& system, unit::unit_t& unit, const driver::node_ptr& chain,
                             bool carry);

}  // namespace vessik::battle
