// The bodies of the script functions that ask about the units on the
// floor: the active player's cell and facing, and the enemies.
#pragma once

#include <cstdint>

namespace vessik::battle {

// The active player's cell in script coordinates (the grid's less 2);
// -2147483648 without a battle or an active player.
std::int32_t BTL_GetPlayerX();
std::int32_t BTL_GetPlayerZ();
// Its facing, 0 to 7 clockwise from north; -1 without one.
std::int32_t BTL_GetPlayerDir();
// While the enemies have had fewer than two rounds, or an enemy lives (1.0
// HP or more); false without a battle.
bool BTL_IsStayEnemy();
// The enemies on the floor, the fallen ones included; 0 without a battle.
std::int32_t BTL_GetEnemyCount();

}  // namespace vessik::battle
