// The camp's menu over the battle.
#include "battle/driver/camp_menu.h"

#include <memory>
#include <optional>

#include "battle/driver/battle_main.h"
#include "battle/driver/camp_facility.h"
#include "battle/io/battle_io.h"
#include "battle/system/system.h"
#include "core/scene_core.h"
#include "interface/commands/implement.h"
#include "interface/commands/interface.h"
#include "interface/hud/cockpit.h"

namespace vessik::battle {

// Asks the registered maker for a menu window and goes on only if the weak reference it returns
// still locks. It then names the floor in the header, through the battle's interface or a queued
// cockpit caption, and gives the window to the driver to wait on. When no window came, the menu
// hold is already released but the command does not count as executed.
void open_camp_menu(main_t& driver, const inputter::state_t& state) {
    driver.menu_hold = false;
    const std::shared_ptr<io_t> io = make_io();
    camp_facility_i* maker = camp_facility();
    const std::weak_ptr<const void> facility =
        maker != nullptr ? maker->make_facility(io, camp_facility_kind_menu, 0)
                         : std::weak_ptr<const void>{};
    // Holding the lock to the end of the call keeps the window from expiring between this check
    // and its use as the caption's owner.
    const std::shared_ptr<const void> opened = facility.lock();
    if (!opened) return;
    if (io) {
        io->caption({}, opened, /*reset=*/false);
    } else {
        // Without the battle's interface the header names the floor alone.
        Interface::interface_t& ui = driver.system().ui();
        Interface::cockpit_t& cockpit = ui.implement().cockpit();
        ui.push(Interface::role_t::command,
                Interface::callback_command([&cockpit, name = menu_floor_name(), owner = facility] {
                    cockpit.show_caption(name, std::nullopt, owner, /*drawer=*/0);
                }));
    }
    core::weak_queue_push(facility);
    driver.open_window(state, facility);
    driver.command_executed = true;
}

}  // namespace vessik::battle
