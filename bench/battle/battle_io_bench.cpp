// The battle interface's queries that the camp's menus make every frame
// while open over a battle, on a 40 x 30 floor with the player and 99
// enemies: what lies under the player, the player's skill list and the
// party's companions (eight in the saved roster).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/io/battle_io.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 100;
constexpr std::int32_t kRosterSize = 8;

struct io_fixture_t {
    bench_battle_floor_t floor{40, 30};
    battle::system_t* system = floor.system;
    std::vector<std::shared_ptr<unit::unit_t>> units;
    std::shared_ptr<battle::main_t> driver;
    std::shared_ptr<battle::io_t> io;

    io_fixture_t() {
        units = floor.place_player_and_enemies(kUnits);
        if (units.empty()) return;
        for (std::int32_t id = 1; id <= kRosterSize; ++id)
            vessik::data::dvalet_section()[0x01000100 + id] = {};
        driver = battle::make_battle_main(*system);
        io = battle::make_io();
    }
    ~io_fixture_t() {
        io.reset();
        driver.reset();
    }
};

template <typename Query>
void RunQuery(benchmark::State& state, Query query) {
    io_fixture_t fixture;
    if (!fixture.io) return state.SkipWithError("no battle interface");
    if (!fixture.io->has_player()) return state.SkipWithError("no player");
    for (auto _ : state) benchmark::DoNotOptimize(query(*fixture.io));
    state.counters["units"] = static_cast<double>(fixture.system->units.size());
}

void BM_UnderfootWith100Units(benchmark::State& state) {
    RunQuery(state, [](battle::io_t& io) { return io.around_player(); });
}
BENCHMARK(BM_UnderfootWith100Units)->Unit(benchmark::kMicrosecond);

void BM_PlayerSkillsWith100Units(benchmark::State& state) {
    RunQuery(state, [](battle::io_t& io) { return io.skill_entries(); });
}
BENCHMARK(BM_PlayerSkillsWith100Units)->Unit(benchmark::kMicrosecond);

void BM_PartyValetsWith100Units(benchmark::State& state) {
    RunQuery(state, [](battle::io_t& io) { return io.valet_roster(); });
}
BENCHMARK(BM_PartyValetsWith100Units)->Unit(benchmark::kMicrosecond);

}  // namespace
