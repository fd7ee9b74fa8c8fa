// The enemies' movement steps of one round on an 80 x 50 floor: 30 enemies
// spread over the floor each take their step-2 decision (perception, alert,
// patrol or approach) with the player's unit as the leader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/npc_turn.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_object.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kEnemies = 30;

// A null leader is the sign that setup failed: the constructor returns before any unit is made
// when the floor is too small, and the benchmark tests only that pointer.
struct floor_fixture_t {
    bench_battle_floor_t floor{80, 50};
    std::shared_ptr<unit::unit_t> leader;
    std::vector<std::shared_ptr<unit::unit_t>> enemies;

    floor_fixture_t() {
        const std::vector<vessik::stratum::point_t>& cells = floor.cells;
        // Asks for 62 cells, twice the 31 units placed (the leader and 30 enemies).
        if (cells.size() < 2 * (kEnemies + 1)) return;
        for (int k = 0; k <= kEnemies; ++k) {
            // Strides by a prime to scatter the units: with 1000 cells, k = 0, 1, 2, 3 lands on
            // cells 0, 919, 838, 757. No cell repeats unless the cell count is a multiple of 7919.
            const auto cell = cells[(k * 7919) % cells.size()];
            auto made =
                std::make_shared<bench_npc_t>(floor.args(cell, 4, k == 0 ? 0x01u : 0x0100u));
            floor.system->units[made->id()] = made;
            if (k == 0)
                leader = made;
            else
                enemies.push_back(made);
        }
    }
};

void BM_EnemyStepsOfARound30Enemies(benchmark::State& state) {
    floor_fixture_t fixture;
    if (!fixture.leader) return state.SkipWithError("no floor");
    logic::npc_step_args_t args;
    args.leader = fixture.leader;
    args.step = 2;
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::size_t moved = 0;
    for (auto _ : state) {
        // Emptied every round so that orders don't pile up across iterations; the slot, by
        // contrast, is carried from enemy to enemy and round to round.
        acts.clear();
        // Restarted with the round, so the counter reports the last round's figure and not a sum.
        moved = 0;
        for (const auto& enemy : fixture.enemies)
            if (logic::enemy_turn(acts, slot, enemy, args) < 0) ++moved;
        benchmark::DoNotOptimize(acts.data());
    }
    state.counters["moved/round"] = static_cast<double>(moved);
    state.SetItemsProcessed(state.iterations() * kEnemies);
}
BENCHMARK(BM_EnemyStepsOfARound30Enemies)->Unit(benchmark::kMicrosecond);

}  // namespace
