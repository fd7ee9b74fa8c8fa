// The battle driver's frame costs: an idle step in the player's phase on a
// 40 x 30 floor with the player and 99 enemies (nothing pressed: the
// readiness tests, the ground pick, the held modifiers, the hover and the
// front hint; goal under 50 us), and the drain of 100 youkon pick-ups into
// their script events.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/driver/battle_main.h"
#include "battle/driver/script_events.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/enemy_unit.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "core/advance_info.h"
#include "core/input_info.h"
#include "data/save/data_store.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 100;

struct driver_fixture_t {
    bench_battle_floor_t floor{40, 30};
    battle::system_t* system = floor.system;
    std::vector<std::shared_ptr<unit::unit_t>> units;
    std::shared_ptr<battle::main_t> driver;
    vessik::advance_info_t info;
    vessik::input_info::input_inf_t record;

    driver_fixture_t() {
        units = floor.place_player_and_enemies(kUnits);
        if (units.empty()) return;
        driver = battle::make_battle_main(*system);
        system->turn.driver_counters = {system->turn.first_counter, system->turn.second_counter};
        info.focus = info.is_top = info.accept_input = true;
    }
    ~driver_fixture_t() { driver.reset(); }

    vessik::inputter::state_t state() {
        return {&info, &record.cursor(), true, 1.0 / 60, &record, {}};
    }
    // Runs the interface's chains out, so that the next step finds the
    // driver ready again.
    void settle() {
        for (int k = 0; k < 100 && !system->ui().driver_a().empty(); ++k)
            system->ui().driver_a().drive(0.5);
        battle::driver_requests(*system).script_events->run_requests();
    }
};

void BM_DriverIdleStep100Units(benchmark::State& state) {
    driver_fixture_t fixture;
    if (!fixture.driver) return state.SkipWithError("no floor");
    // The first steps enter the player's phase and show the turn's icons.
    for (int k = 0; k < 30; ++k) {
        fixture.driver->input(fixture.state());
        fixture.settle();
    }
    if (!fixture.driver->player_phase()) return state.SkipWithError("no player phase");
    for (auto _ : state) fixture.driver->input(fixture.state());
    state.counters["units"] = static_cast<double>(fixture.system->units.size());
}
BENCHMARK(BM_DriverIdleStep100Units)->Unit(benchmark::kMicrosecond);

void BM_DrainYoukon100Cells(benchmark::State& state) {
    driver_fixture_t fixture;
    if (!fixture.driver) return state.SkipWithError("no floor");
    auto& queue = vessik::data::dung2_instance().queue;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.settle();
        queue.clear();
        for (std::int32_t cell = 0; cell < 100; ++cell) queue.push_back(cell * 3);
        state.ResumeTiming();
        battle::post_youkon_events(*fixture.system);
    }
    fixture.settle();
    state.counters["cells"] = 100;
}
BENCHMARK(BM_DrainYoukon100Cells)->Unit(benchmark::kMicrosecond);

}  // namespace
