// The floor queries of the scripts beside the terrain and the names
// (battle/system/floor_queries.h): a floor record's dungeon, number, level
// and boss floor, and the current floor's drawn effect and room size.
#pragma once

#include <cstdint>

namespace vessik::battle {

// `floor` is a floor id or a dungeon serial (its first floor); they work
// without a battle. The dungeon serial; 0 without a record.
std::int32_t _BTL_GetStageID(std::int32_t floor);
// From the floor's record on, the id of the first boss floor (type 3) of
// the same dungeon; 0 for none.
std::int32_t BTL_FindBossFloorSerial(std::int32_t floor);
// The record's floor number (the low 16 bits of its floor word); the
// argument itself without a record.
std::int32_t _BTL_GetFloorNo(std::int32_t floor);
// The record's level; 0 without a record.
std::int32_t _BTL_GetFloorLevel(std::int32_t floor);

// The current floor of the battle (false / 0 without one): the drawn floor
// effect (kind 1 rain, 2 snow; its flag 0x400 speeds the hunger up) and the
// room size in cells.
bool BTL_IsAccelHungry();
bool BTL_IsSnowFloor();
bool BTL_IsRainFloor();
std::int32_t BTL_GetRoomSizeX();
std::int32_t BTL_GetRoomSizeZ();

}  // namespace vessik::battle
