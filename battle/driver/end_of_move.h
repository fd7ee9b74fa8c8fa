// The upkeep at the end of a handled move: a turn the logic counted ahead
// of the presentation is played out as a passed turn; otherwise the driver's
// turn stamp catches up, and a player that is blocked, or slowed and not
// quick, passes its next turn (the two logged conditions with their lines).
#pragma once

#include <cstdint>

namespace vessik::battle {

class main_t;

// The log lines of the two blocking conditions the upkeep names: the
// condition with passive id 0x24000004 and the one with 0x24000002.
inline constexpr std::int32_t kFirstConditionPassText = 125;
inline constexpr std::int32_t kSecondConditionPassText = 124;

void end_of_move(main_t& driver);

}  // namespace vessik::battle
