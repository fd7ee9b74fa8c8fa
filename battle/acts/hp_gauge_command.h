// The command that sets a unit's footer gauge: its HP of its maximum, under
// a name (empty: the unit's own) and in its in-danger colours when flagged.
// Every order, sub-order and diagnostic that shows a unit's HP makes it here.
#pragma once

#include <string>
#include <utility>

#include "interface/commands/interface.h"
#include "interface/game_id.h"

namespace vessik::battle::act {

inline Interface::command_t hp_gauge_command(gameid::UNIT_ID unit, double hp, double hp_max,
                                             bool in_danger, std::string name = {}) {
    Interface::command_t gauge =
        Interface::actor_command(Interface::command_kind_t::hp_gauge, unit);
    gauge.text = std::move(name);
    gauge.flag = in_danger;
    gauge.reals = {hp, hp_max};
    return gauge;
}

}  // namespace vessik::battle::act
