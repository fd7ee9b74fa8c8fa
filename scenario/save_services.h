// The save slots as the shell and the script API reach them: the save and
// load commands of the main window, the start-up step of the save files, and
// the script API's current slot and slot loads.
#pragma once

// Saves or loads the slot of a save or load command id: false after a save,
// true after a load; an id of neither plays "se003" and gives false. The
// questions, voices and notices around it belong to the save and load flows
// of the menus, which are not part of this layer yet: `ask` and `threshold`
// are not used here.
bool SaveLoadByCommand(int command, int ask, int threshold);

void register_save_services();
