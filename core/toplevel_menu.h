// The in-game top-level menus as the scene cores see them: listeners told
// when a menu opens or closes, and the count of open menus (a scene does not
// run while it is non-zero). The menus call toplevel_menu_opened and
// toplevel_menu_closed.
#pragma once

namespace vessik {

using toplevel_menu_listener_t = void (*)(bool opened, void* user_data);

void add_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data);
// Removes the first registration of the pair; nothing when absent.
void remove_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data);

// Counts the menu and tells every listener (in registration order).
void toplevel_menu_opened();
// Uncounts the menu (never below 0) and tells every listener.
void toplevel_menu_closed();
int toplevel_menu_open_count();

void reset_toplevel_menus_for_testing();

}  // namespace vessik
