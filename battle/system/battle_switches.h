// The bodies of the script functions that set and read the battle's
// switches and states: the quick finish, no saving, the reserved win event,
// the stopped world and the dungeon's music number. Without a battle each
// answers false (0) and changes nothing. The quick finish (the driver's
// quiet end) and the reserved win event (the driver's clear checks) are the
// battle system's and go with it.
#pragma once

#include <cstdint>

namespace vessik::battle {

bool BTL_IsFinishAsSoonAsPossible();
// Set for the rest of the battle; true.
bool BTL_FinishAsSoonAsPossible();
// The battle's saves (BTL_Initialized's among them) do nothing from now on;
// true.
bool BTL_DisableSave();
// The driver checks for a cleared floor in every player phase until it
// raised "win_event" (a clear-check count of 2); true.
bool _BTL_ReserveWinEvent();
// The reserved win event of the current battle; 0 for none.
std::int32_t reserved_win_event();
// While a stop-the-world effect holds the floor.
bool BTL_IsStopTheWorld();
// Stores the number as the dungeon record's music number (marked changed).
void _BTL_StoreMusicNo(std::int32_t music_no);

}  // namespace vessik::battle
