// The screen settle of a restored battle.
#include "battle/system/screen_settle.h"

#include "battle/system/system.h"
#include "interface/commands/scene_commands.h"

namespace vessik::battle {

void settle_screen(system_t& system) {
    system.ui().push(Interface::role_t::command,
                     Interface::callback_command([] { Interface::warm_up_auras(); }));
}

}  // namespace vessik::battle
