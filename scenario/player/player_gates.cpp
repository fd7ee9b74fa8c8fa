// The player's input gates.
#include "scenario/player/player_gates.h"

#include <cstring>

#include "app/game_services.h"
#include "core/process.h"

// Each gate is worked out afresh from the process list's last entry or the title menus' stack; an
// empty list means no script.
bool ScriptProcessOnTop() {
    const std::vector<CProcess*>& list = ProcessList();
    return !list.empty() && std::strcmp(list.back()->Name(), "Script") == 0;
}

bool TopLevelMenuOpen() {
    return !app::title_menus().menu_stack().empty;
}

bool SaveLoadMenuOpen() {
    return app::title_menus().menu_stack().save_load_menu_open;
}
