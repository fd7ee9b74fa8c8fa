// What the player's windows ask before they act on input: whether a script
// process is on top, and whether the top-level menus or a save or load menu
// cover the scenario. Main thread only.
#pragma once

bool ScriptProcessOnTop();
bool TopLevelMenuOpen();
bool SaveLoadMenuOpen();
