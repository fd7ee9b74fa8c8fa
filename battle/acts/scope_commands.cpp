// The scope command, run on the cockpit the interface reaches.
#include "battle/acts/scope_commands.h"

#include <utility>

#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/screen/scope.h"

namespace vessik::battle::act {

driver::node_ptr scope_command(Interface::interface_t& ui, gameid::UNIT_ID unit,
                               std::weak_ptr<void> watched, bool instant) {
    return ui.callback([&cockpit = ui.implement().cockpit(), unit, watched = std::move(watched),
                        instant] { Interface::show_unit_scope(cockpit, unit, watched, instant); });
}

}  // namespace vessik::battle::act
