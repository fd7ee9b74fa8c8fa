// The camp's care of the top-level menus.
#include "camp/core/sysmenu_care.h"

#include "app/frame_function.h"
#include "camp/core/camp_process.h"
#include "camp/nodes/menu_stack.h"
#include "core/process.h"
#include "core/toplevel_menu.h"

namespace vessik::camp {

// Restores the process order after a top-level menu has closed. The constructor registers a static
// callback with this object as its user data, and the destructor takes back only a registration
// that succeeded.
sysmenu_care_t::sysmenu_care_t() {
    registered = add_toplevel_menu_listener(&sysmenu_care_t::on_toplevel_menu, this);
}

sysmenu_care_t::~sysmenu_care_t() {
    if (registered) remove_toplevel_menu_listener(&sysmenu_care_t::on_toplevel_menu, this);
}

void sysmenu_care_t::on_toplevel_menu(bool opened, bool pending, void* user_data, int) {
    if (opened || pending || user_data == nullptr) return;
    if (const std::size_t at = FindProcess("Camp"); at != 0) {
        CProcess* top = app::BringProcessToTop(ProcessList()[at - 1]);
        if (top != nullptr && camp_body_running()) refocus_camp_menu();
    }
    // This comes after the camp was raised, so an open system menu ends above it. Its position is
    // looked up afresh because raising the camp can shift the list.
    if (const std::size_t at = FindProcess("SystemMenu");
        at != 0 && ProcessList()[at - 1] != nullptr)
        app::BringProcessToTop(ProcessList()[at - 1]);
}

}  // namespace vessik::camp
