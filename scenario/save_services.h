// The save data as the top-level menus reach it: the slot table's refresh,
// saving and loading one slot by command, the start-up step of the save
// files, the current slot and a slot's script data.
#pragma once

// Saves or loads the slot of a save or load command id: false after a save,
// true after a load; an id of neither plays "se003" and gives false. The
// questions, voices and notices around it belong to the save and load flows
// of the menus, which are not part of this layer yet: `ask` and `threshold`
// are not used here.
bool SaveLoadByCommand(int command, int ask, int threshold);

void register_save_services();
