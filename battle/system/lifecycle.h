// The bodies of the script functions through which scripts make, run, show,
// pause and end a battle, and pick the floor it starts on.
#pragma once

#include <cstdint>

namespace vessik::battle {

// Drops the process object's hold on an old battle, discards a pending
// saved battle, raises the party's MP by one point when `fresh`, and makes
// a new battle unless a body is still held elsewhere. Always true.
bool _BTL_Initialize(bool init_flag, bool fresh);
// Sets the dungeon mode, makes the floor (an id, or a dungeon serial for its
// first floor) the current one; its dungeon id, or 0 (with a log line) when
// there is no such floor.
std::int32_t _BTL_InitFloor(std::int32_t id, std::int32_t use_mode, std::int32_t level, bool flag);
// The first floor of the dungeon of an id or serial; 0 when there is none.
std::int32_t BTL_FindEntryFloorSerial(std::int32_t id);
void _BTL_SetActive(bool on, bool alternative);
void BTL_SetVisible(bool visible);
bool BTL_IsVisible();
bool BTL_IsActive();
// Enters the battle (the first time after a stop) and plays the floor
// opening; false without a battle.
bool _BTL_Run();
// The first floor start of the battle.
void BTL_Initialized();
// Ends the battle: drops the hold, frees what the battle left to the
// script, and resets the dungeon mode.
void _BTL_Release();
// Reservations for the rest of the battle; false without a battle.
bool BTL_ReserveZako();
bool BTL_ReserveMutant();

}  // namespace vessik::battle
