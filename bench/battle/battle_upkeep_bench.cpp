// One round of upkeep with 60 units on a 40 x 30 floor: the player's turn
// pass (controllers reset, the player's conditions, countdowns, TP and
// regeneration), every enemy's round upkeep (visibility, conditions, HP
// collection and settling, the nap test), then the round-end upkeep
// (spawn check, floor effects, reservations).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/npc_phases.h"
#include "battle/logic/npc_upkeep.h"
#include "battle/logic/player_upkeep.h"
#include "battle/logic/round_end_upkeep.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 60;

// The floor is declared first because system is taken from it, and because members go in reverse
// order: the shared pointers to the units are dropped before the floor releases the battle.
struct upkeep_fixture_t {
    bench_battle_floor_t floor{40, 30};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::player_unit_t> player;
    std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;

    upkeep_fixture_t() {
        const std::vector<vessik::stratum::point_t>& cells = floor.cells;
        // Below 120 cells the fixture stays without a player, which the benchmark takes as the
        // sign that there is no floor.
        if (cells.size() < 2 * kUnits) return;
        const auto middle = cells[cells.size() / 2];
        auto made = std::make_shared<unit::player_unit_t>(floor.args(middle, 2, 0x01u));
        system->units[made->id()] = made;
        // Starts at 1 because the player is the first of the 60 units.
        for (int k = 1; k < kUnits; ++k) {
            // A stride of 7919 scatters the enemies: with 1000 cells, k = 1 gives cell 919 and k =
            // 2 gives 838. The stride is prime and larger than the 1200 cells a 40 x 30 floor can
            // have, so no two enemies share a cell.
            const auto cell = cells[(static_cast<std::size_t>(k) * 7919) % cells.size()];
            // An enemy that would land on the player is left out and not moved elsewhere, so the
            // round may run with 59 units. The "units" counter gives the real size of the map.
            if (cell.x == middle.x && cell.y == middle.y) continue;
            auto enemy = std::make_shared<unit::enemy_unit_t>(
                floor.args(cell, 4, 0x0100u), unit::enemy_creation_t{}, system->ritem);
            system->units[enemy->id()] = enemy;
            enemies.push_back(enemy);
        }
        player = made;
    }
};

void BM_UpkeepRound60Units(benchmark::State& state) {
    upkeep_fixture_t fixture;
    if (!fixture.player) return state.SkipWithError("no floor");
    std::size_t orders = 0;
    // The floor isn't rebuilt between rounds, so each round starts from the state the one before
    // it left. Only the act list is new.
    for (auto _ : state) {
        // The player's pass starts the act list, and the enemies' upkeep and the round end then
        // work on that same list, so its size after them covers the whole round.
        battle::act::act_list_t acts = logic::pass_player_turn(*fixture.system);
        for (const auto& enemy : fixture.enemies)
            logic::enemy_round_upkeep(*enemy, acts, nullptr, 1);
        logic::phase_context_t context(*fixture.system, acts, fixture.player);
        logic::round_end_upkeep(context);
        orders = acts.size();
        benchmark::DoNotOptimize(acts.data());
    }
    state.counters["orders/round"] = static_cast<double>(orders);
    state.counters["units"] = static_cast<double>(fixture.system->units.size());
}
BENCHMARK(BM_UpkeepRound60Units)->Unit(benchmark::kMicrosecond);

}  // namespace
