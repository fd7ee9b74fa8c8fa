// The party's payment for a use that acted: the TP a companion's skill
// takes from the party's shared TP, and the MP, DP and TP the active
// player's skill takes, with the warnings of TP running low. The act order
// shows the new values on a consumed-values sub-order.
#pragma once

#include <cstdint>

#include "data/records/skill_record.h"

namespace vessik::battle::act {
class action_t;
}
namespace vessik::battle::unit {
class unit_t;
}

namespace vessik::battle::logic {

// The MP cost that takes all of the party's current MP (at least 1).
inline constexpr std::int32_t kAllMpCost = 127;
// The passive kind that spares its holder the TP of a skill.
inline constexpr std::int32_t kNoTpCostPassive = 68;

// Pays the costs of `skill` (the used record, or the alternative that
// replaced it) used by `user` in `act`; `announce_options` are the use's
// announce bits. Nothing is paid when bits 0 and 2 are both set, or when
// the skill asks for a hit (bit 6 of byte 86) and `act` hit nothing. A
// companion (not the active player) pays only its TP cost, from the shared
// TP, unless the active player holds passive 68; the active player pays MP
// (unless the battle's difficulty waives it, bit 1 of its flags), DP
// (unless bit 5 of byte 80) and TP (unless the difficulty waives it, bit 5,
// or the player holds passive 68), in that order. Any other user pays
// nothing. The new values and maxima go onto one consumed-values sub-order
// of `act`, with warning 33 or 34 when TP crossed a threshold.
void pay_use_costs(act::action_t& act, const info::skillinf_t& skill, unit::unit_t& user,
                   std::uint32_t announce_options);

}  // namespace vessik::battle::logic
