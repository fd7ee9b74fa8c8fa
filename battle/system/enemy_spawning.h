// A floor's enemies: the race lottery that the floor's btFloor record
// weighs, the initial enemies of the set-up (mutants and held items among
// them) and the enemies the skills and the turn logic bring in later.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/units/enemy_unit.h"
#include "dungeon/grid.h"

namespace vessik::battle {

class system_t;
class race_distributer_t;

// The race lottery, made on first use and filled from the current btFloor
// record (the race header 0x80000000 names each column's unit id) while it
// holds no entries.
race_distributer_t& race_distributer(system_t& system);
// The race lottery, made over the battle seed when there is none, unfilled.
race_distributer_t& made_race_distributer(system_t& system);
// While the floor's races are due (renew_enemies, then cleared): the
// resources of every race with a weight are prepared.
void preload_races(system_t& system, race_distributer_t& races);

// The initial enemies: `mode` 1 makes the first one a mutant, 2 all or none;
// `count` -2147483648 asks for the floor's own count. True when at least one
// enemy was made.
bool add_initial_enemies(system_t& system, std::int32_t mode, std::int32_t count);

// Enemies brought in during a battle, near `desired` when given, without
// screen actors. Unless `force`, none while the floor already holds its
// limit of enemies (btConfig 94 per room). `mutant_rate` is the chance of
// each being a mutant.
std::vector<std::shared_ptr<unit::enemy_unit_t>> spawn_units(system_t& system,
                                                             stratum::point_t desired,
                                                             std::int32_t search,
                                                             std::int32_t count, bool force,
                                                             float mutant_rate);

// The script functions.
bool _BTL_AddInitialEnemy(std::int32_t mode, std::int32_t count);
bool _BTL_AddInitialRescueEnemy(std::int32_t ignored);

}  // namespace vessik::battle
