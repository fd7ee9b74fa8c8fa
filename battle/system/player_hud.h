// The party's heads-up display when a floor is entered with its player in
// place: the cockpit filled once, the floor's reveal flags, the MP gained
// by the battle's start played on the gauge, then the DP gauge and the
// cockpit's finishing command.
#pragma once

#include <memory>

#include "interface/commands/interface.h"

namespace vessik::battle {

class system_t;
namespace unit {
class player_unit_t;
}

// With an empty player only the party gauges are shown.
void show_player_hud(system_t& system, const std::shared_ptr<unit::player_unit_t>& player);
// The DP gauge (with an active player) and the cockpit's finishing command
// (when the party has companions, or after the DP gauge).
void show_party_gauges(system_t& system, Interface::role_t role);

}  // namespace vessik::battle
