// The shell as the scene cores see it: the main window's activity, the game
// area, the settings they read, the cursor state and commands posted to the
// main window.
#pragma once

namespace app {

// Registers the shell with the game core (unregister: the core's idle shell
// answers again).
void register_core_shell();
void unregister_core_shell();

}  // namespace app
