// The driver's after-move machine: one whole cycle (collect, handle, upkeep,
// save) after a 20-cell plan, with 40 floor items on the cells passed over,
// two a cell. Passed-over items are collected and their messages shown but
// not picked, so every cycle finds the same floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/driver/after_move.h"
#include "battle/driver/battle_main.h"
#include "battle/system/driver_requests.h"
#include "battle/system/system.h"
#include "battle/units/floor_items.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "data/records/master_tables.h"

namespace {

namespace battle = vessik::battle;
namespace unit = vessik::battle::unit;

// Times the after-move phases from collecting to done on one reusable fixture. The fixture sets a
// player, a driver and the items on a floor. Each pass rewinds the driver and hands it the plan's
// cells with the clock paused, then calls after_move until the phase reaches done. Work still
// queued on the two interface drivers is run out before the next pass starts.
constexpr std::int32_t kHerb = 0x21000100;
constexpr int kPlanCells = 20;

struct after_move_fixture_t {
    bench_battle_floor_t floor{40,
                               30,
                               false,
                               {"table btUnit\nrecord\nid 10\nkind 1\nsize 1\n"
                                "record\nid 0x21000100\nkind 6\nsize 1\nquantity 9\n"}};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::player_unit_t> player;
    std::shared_ptr<battle::main_t> driver;
    std::vector<vessik::stratum::point_t> plan;

    after_move_fixture_t() {
        const std::vector<vessik::stratum::point_t>& cells = floor.cells;
        // Takes 21 cells: indices 0 to 19 for the plan and index 20 for the player. Returning here
        // leaves the driver null, which tells the benchmark that setup failed.
        if (system == nullptr || cells.size() < kPlanCells + 1) return;
        player = std::make_shared<unit::player_unit_t>(floor.args(cells[kPlanCells], 2, 0x01u));
        system->units[player->id()] = player;
        driver = battle::make_battle_main(*system);
        const info::unitinf_t record = info::find_unitinf(kHerb);
        vessik::data::item_t herb;
        herb.id = kHerb;
        herb.master = record.bytes();
        herb.count_or_owner = 1;
        for (int k = 0; k < kPlanCells; ++k) {
            plan.push_back(cells[static_cast<std::size_t>(k)]);
            for (int n = 0; n < 2; ++n)
                battle::add_item(*system, record, {plan.back().x, plan.back().y},
                                 battle::kInitialItem, herb, {});
        }
    }
    // Drops the driver while the floor, whose system it was built on, is still alive.
    ~after_move_fixture_t() { driver.reset(); }

    // Every interface chain run out, so that the next cycle starts alike.
    void settle() {
        // Ends once drive returns false, or after 100 steps of 0.5, so a chain that keeps going
        // cannot hang the benchmark.
        for (int k = 0; k < 100 && system->ui().driver_a().drive(0.5); ++k) {
        }
        for (int k = 0; k < 100 && system->ui().driver_b().drive(0.5); ++k) {
        }
    }
};

void BM_AfterMove20CellPlan40Items(benchmark::State& state) {
    after_move_fixture_t fixture;
    // The driver is tested first because the system may be null when it is. Any count but 40 would
    // mean a different load from the one named.
    if (!fixture.driver || fixture.system->lowers.size() != 2 * kPlanCells)
        return state.SkipWithError("no floor");
    std::int64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.settle();
        // With the phase still at done from the previous pass, the timed loop would not run at
        // all.
        battle::driver_requests(*fixture.system).last_handled_cell = -1;
        fixture.driver->after_move_phase = battle::kAfterMoveCollect;
        // One rectangle per cell: (5, 7) gives {5, 7, 6, 8}.
        for (const auto& cell : fixture.plan)
            fixture.driver->add_scan_rect({cell.x, cell.y, cell.x + 1, cell.y + 1}, false);
        state.ResumeTiming();
        while (fixture.driver->after_move_phase < battle::kAfterMoveDone) {
            fixture.driver->after_move();
            ++calls;
        }
    }
    // Settling otherwise happens at the start of a pass, so the last pass's chains are run out
    // here.
    fixture.settle();
    state.counters["steps_per_cycle"] =
        static_cast<double>(calls) / static_cast<double>(state.iterations());
    state.counters["objects"] = static_cast<double>(fixture.system->lowers.size());
}
BENCHMARK(BM_AfterMove20CellPlan40Items)->Unit(benchmark::kMicrosecond);

}  // namespace
