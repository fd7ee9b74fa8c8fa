// The save data as the top-level menus reach it: the slot table's refresh,
// the start-up step of the save files, the current slot and a slot's script
// data.
#pragma once

void register_save_services();
