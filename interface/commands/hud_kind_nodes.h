// The recorded commands that change the HUD and screen-wide states: the
// party panels, the valet panels, captions, the highlight word, sounds, the
// HUD loss and the miasma, and the release of kept objects. Each becomes a
// moment command that calls the cockpit (or plays, or releases) when it
// runs, with the values captured when it was recorded.
#pragma once

#include <cstdint>

#include "interface/commands/interface.h"

namespace vessik::Interface {

// The node of a HUD kind; null for any other kind. The command's arguments
// were checked against its kind's row.
driver::node_ptr make_hud_kind_node(interface_t& ui, command_t& command);

// The unit display's hungry mark: TP counts as a percentage, hungry at or
// below the battle configuration's threshold (real 27) read as a float.
bool is_hungry(std::int32_t tp);

}  // namespace vessik::Interface
