// One turn of the unit-turn routine with 50 units on a 40 x 30 floor: the
// player's step east or west (they alternate, so the player keeps its
// place), the moved-unit bookkeeping and every non-player phase over the
// 49 enemies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/unit_turn.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 50;

struct turn_fixture_t {
    bench_battle_floor_t floor{40, 30};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::unit_t> player;

    turn_fixture_t() {
        const std::vector<vessik::stratum::point_t>& cells = floor.cells;
        if (cells.size() < 2 * kUnits) return;
        // The player in the middle of the floor, the enemies spread over it.
        const auto middle = cells[cells.size() / 2];
        auto made = std::make_shared<unit::player_unit_t>(floor.args(middle, 2, 0x01u));
        system->units[made->id()] = made;
        for (int k = 1; k < kUnits; ++k) {
            const auto cell = cells[(static_cast<std::size_t>(k) * 7919) % cells.size()];
            if (cell.x == middle.x && cell.y == middle.y) continue;
            auto enemy = std::make_shared<unit::enemy_unit_t>(
                floor.args(cell, 4, 0x0100u), unit::enemy_creation_t{}, system->ritem);
            system->units[enemy->id()] = enemy;
        }
        player = made;
    }
};

void BM_UnitTurn50Units(benchmark::State& state) {
    turn_fixture_t fixture;
    if (!fixture.player) return state.SkipWithError("no floor");
    std::int32_t direction = 2;
    std::size_t orders = 0;
    for (auto _ : state) {
        const battle::act::act_list_t acts = logic::unit_turn(
            fixture.player, logic::move_command(fixture.player, direction), false, false);
        orders = acts.size();
        benchmark::DoNotOptimize(acts.data());
        direction = 8 - direction;
    }
    state.counters["orders/turn"] = static_cast<double>(orders);
    state.counters["units"] = static_cast<double>(fixture.system->units.size());
}
BENCHMARK(BM_UnitTurn50Units)->Unit(benchmark::kMicrosecond);

}  // namespace
