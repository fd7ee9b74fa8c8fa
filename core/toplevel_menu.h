// The in-game top-level menus as the scene cores see them: listeners told
// when the first menu opens and when the last one has closed, and the count
// of open menus (a scene does not run while it is non-zero). The menu layer
// counts its menu stack here and announces its shared caller's life.
#pragma once

namespace vessik {

// (opened, finished, user data, always 0). finished is the caller's finished
// flag on "closed": a restart, quit or load ended the menus.
using toplevel_menu_listener_t = void (*)(bool opened, bool finished, void* user_data, int);

// Appends the pair (duplicates allowed); always true. Throws std::length_error
// at the list's size limit.
bool add_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data);
// Removes the first registration of the pair; false when absent.
bool remove_toplevel_menu_listener(toplevel_menu_listener_t listener, void* user_data);

// Calls every listener once: oldest first when opened, newest first when
// closed. A listener may add or remove listeners while it is called: the
// walk starts again and skips those already called; new ones are not called.
void notify_toplevel_menu_listeners(bool opened, bool finished);

// The menu stack's element count.
void toplevel_menu_opened();
// Never below 0.
void toplevel_menu_closed();
int toplevel_menu_open_count();

void reset_toplevel_menus_for_testing();

}  // namespace vessik
