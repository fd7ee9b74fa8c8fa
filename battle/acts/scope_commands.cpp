// The scope and radar commands, run on the cockpit and the floor holder the
// interface reaches.
#include "battle/acts/scope_commands.h"

#include <utility>

#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/radar.h"
#include "interface/screen/scope.h"

namespace vessik::battle::act {

driver::node_ptr scope_command(Interface::interface_t& ui, gameid::UNIT_ID unit,
                               std::weak_ptr<void> watched, bool instant) {
    // The cockpit is looked up now and held by reference, so it must still exist when the callback
    // runs. `watched` stays weak, so a waiting command does not keep the object alive.
    return ui.callback([&cockpit = ui.implement().cockpit(), unit, watched = std::move(watched),
                        instant] { Interface::show_unit_scope(cockpit, unit, watched, instant); });
}

driver::node_ptr touch_radar_command(Interface::interface_t& ui,
                                     std::vector<stratum::grid_no> cells) {
    // The callback owns the cells, and the floor is asked for only when it runs, so it marks the
    // floor current then.
    return ui.callback([&implement = ui.implement(), cells = std::move(cells)] {
        Interface::touch_radar(implement.floor(), cells);
    });
}

}  // namespace vessik::battle::act
