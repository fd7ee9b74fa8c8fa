// The sealing of the party's equipment by the curse (kind 9) and the
// unsealing of the user's (kind 79): which pieces a unit wears, and the
// computer units' verdict on a curse.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// Useful on a party candidate when the effect unseals (p0 0) or some piece
// it wears is unsealed, else neutral; neutral on a companion; useful on any
// other unit.
std::int32_t curse_evaluate(unit::unit_t& user, unit::unit_t& candidate,
                            const info::skillinf_t& effect, std::int32_t prior);

}  // namespace vessik::battle::logic
