// The scenario player as the shell and the script API reach it: registers
// its implementations of their seams and the script processes.
#pragma once

// The player's skip toggle: on only when unread text may be skipped and
// every frame-text menu is idle and it was off; auto mode goes off.
void UpdateSkipMode();
// The player's auto toggle: on only when it was off and every frame-text
// menu is idle; skip mode goes off.
void ToggleAutoMode();

void register_scenario_services();
void unregister_scenario_services();
