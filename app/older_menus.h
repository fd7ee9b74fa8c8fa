// What the main window needs of the older text menus, which live above the
// shell: the window messages they follow (pointer moves, the window's end)
// and whether every menu is idle, for the menu bar's states. The menus
// register their implementation at start-up; until then messages go nowhere
// and the menus count as idle.
#pragma once

#include "core/seam.h"
#include "platform/win/types.h"

namespace app {

class older_menus_i {
public:
    virtual ~older_menus_i() = default;
    // Every message the top process let through.
    virtual void on_window_message(win::Uint message) = 0;
    // No menu is open, or every open one is hidden.
    virtual bool all_idle() = 0;
};

// Registers the menus' implementation (null empties the seam).
void set_older_menus(older_menus_i* menus);
older_menus_i& older_menus();
const vessik::core::seam_base_t& older_menus_seam();

}  // namespace app
