// The battle's diagnostic output: the state dump of a floor of 100 units and
// 300 floor objects (traps and items, half of them sharing a kind), written
// to a counting output in place of the log; and one floor description line.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "battle/diagnostics/floor_description.h"
#include "battle/diagnostics/state_dump.h"
#include "battle/system/system.h"
#include "battle/units/player_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"

namespace {

namespace battle = vessik::battle;
namespace diagnostics = vessik::battle::diagnostics;
namespace unit = vessik::battle::unit;

// Fills one floor with units and floor objects, then times two kinds of text made from it. The
// fixture spreads everything over the floor's cells and sets ready only when it has finished. Both
// benchmarks check that flag before reading the system. The dump goes through a writer that keeps
// its batches, so their number and size can be reported, while the description is a single string
// made anew on each pass.
constexpr int kUnits = 100;
constexpr int kObjects = 300;

struct dump_fixture_t {
    bench_battle_floor_t floor{80, 50};
    battle::system_t* system = floor.system;

    dump_fixture_t() {
        const auto& cells = floor.cells;
        // Asks for 400 cells, one for each unit and object; with fewer, ready stays false.
        if (system == nullptr || cells.size() < kUnits + kObjects) return;
        // Scatters neighbouring k over the floor: with 1000 cells, k = 1 gives index 919 and k = 2
        // gives 838. As 7919 is prime, k from 0 to 399 gives different cells unless the cell count
        // is a multiple of it.
        const auto cell = [&](std::size_t k) { return cells[(k * 7919) % cells.size()]; };
        auto player = std::make_shared<unit::player_unit_t>(floor.args(cell(0), 4, 0x01u));
        system->units[player->id()] = player;
        for (int k = 1; k < kUnits; ++k) {
            auto made = std::make_shared<bench_npc_t>(floor.args(cell(k), k % 8, 0x0100u));
            system->units[made->id()] = made;
        }
        for (int k = 0; k < kObjects; ++k) {
            // Starts after the units' indices 0 to 99, so objects take 100 to 399.
            const auto at = cell(kUnits + k);
            const unit::object_args_t args{system,
                                           unit::next_object_id(system->serial_counter),
                                           info::unitinf_t(floor.unit_record.data()),
                                           nullptr,
                                           {at.x, at.y}};
            if (k % 2 == 0) {
                // Even k makes 150 traps over nine ids. Those with k divisible by 4 get unlimited
                // turns; the rest get k itself, from 2 to 298, so no trap starts with zero turns.
                system->lowers.add(std::make_shared<unit::ltrap_t>(
                    args, static_cast<std::int32_t>(0x80000000u + k % 9), k % 3 == 0,
                    k % 4 == 0 ? unit::kUnlimitedTurns : k));
            } else {
                vessik::data::item_t item;
                item.id = 0x21000000 + k % 7;
                // Only odd k comes here, so the value runs from 1 to 299 and is not zero.
                item.count_or_owner = k;
                system->lowers.add(std::make_shared<unit::litem_t>(args, item));
            }
        }
        ready = true;
    }
    // Initialised before the constructor's body runs, although declared below it, so the true set
    // there stands.
    bool ready = false;
};

void BM_StateDump100Units300Objects(benchmark::State& state) {
    dump_fixture_t fixture;
    if (!fixture.ready) return state.SkipWithError("no floor");
    std::size_t bytes = 0;
    std::size_t batches = 0;
    for (auto _ : state) {
        diagnostics::dump_writer_t writer(diagnostics::dump_sink_t::kept);
        diagnostics::dump_battle_state(*fixture.system, writer);
        // Reset on each pass so that the counter gives the size of one dump, not a running sum.
        bytes = 0;
        batches = writer.batches().size();
        for (const std::string& text : writer.batches()) bytes += text.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["batches"] = static_cast<double>(batches);
}
BENCHMARK(BM_StateDump100Units300Objects)->Unit(benchmark::kMillisecond);

void BM_FloorDescriptionLine(benchmark::State& state) {
    dump_fixture_t fixture;
    if (!fixture.ready) return state.SkipWithError("no floor");
    for (auto _ : state) {
        // The string is built and released inside the loop, so both are timed.
        std::string line = diagnostics::floor_description(*fixture.system, "@LOG");
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_FloorDescriptionLine)->Unit(benchmark::kMicrosecond);

}  // namespace
