// The player's view after one move on an 80 x 50 floor holding 60 units and
// 100 floor objects: the full view update in the room (sight, move
// bookkeeping, roster, room scan and its orders), and the radius scan that
// runs while the player stands outside a lit room.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/player_unit.h"
#include "battle/units/unit_object.h"
#include "battle/view/logic_view_entries.h"
#include "battle/view/target_scans.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;

constexpr int kUnits = 60;
constexpr int kObjects = 100;

// The system pointer and the cells reference are both taken from the floor, so it has to stay the
// first member.
struct view_fixture_t {
    bench_battle_floor_t floor{80, 50};
    battle::system_t* system = floor.system;
    const std::vector<vessik::stratum::point_t>& cells = floor.cells;
    std::shared_ptr<unit::player_unit_t> player;
    std::vector<std::shared_ptr<unit::npc_unit_t>> units;

    view_fixture_t() {
        // Asks for 322 cells, twice the 60 units, 100 objects and the player. With fewer the
        // player stays empty and the benchmarks stop with an error.
        if (cells.size() < 2 * (kUnits + kObjects + 1)) return;
        // Turns a running number into a scattered cell: 0 is the player's and 1 to 60 are the
        // units'.
        const auto args = [&](std::size_t k, std::uint32_t flags) {
            return floor.args(cells[(k * 7919) % cells.size()], 4, flags);
        };
        for (int k = 0; k < kUnits; ++k) {
            auto made = std::make_shared<bench_npc_t>(args(k + 1, 0x0100u));
            system->units[made->id()] = made;
            units.push_back(made);
        }
        for (int k = 0; k < kObjects; ++k) {
            // Carries the numbering on from 61 with another stride: with 3000 cells the first
            // object lands on cell 1469. Nothing compares these cells with the units', so an
            // object may lie under a unit.
            const auto cell = cells[((k + kUnits + 1) * 104729) % cells.size()];
            system->lowers.add(std::make_shared<unit::lower_t>(
                unit::object_args_t{system,
                                    unit::next_object_id(system->serial_counter),
                                    info::unitinf_t(floor.unit_record.data()),
                                    nullptr,
                                    {cell.x, cell.y}}));
        }
        // Made last, so a player that is set means the whole floor is filled.
        player = std::make_shared<unit::player_unit_t>(args(0, 0x01u));
        system->units[player->id()] = player;
    }
    // The pending list is reached through a free function and isn't part of the fixture, so it
    // would outlast it. The destructor's body runs before the members go, so the list is emptied
    // while the battle still exists.
    ~view_fixture_t() { unit::pending_npc_units().clear(); }
};

void BM_ViewUpdatePerMove60Units100Objects(benchmark::State& state) {
    view_fixture_t fixture;
    if (!fixture.player) return state.SkipWithError("no floor");
    battle::act::act_list_t acts;
    std::size_t step = 0;
    for (auto _ : state) {
        // Has to be read before place, after which cell_index gives the new cell.
        const vessik::stratum::grid_no from = logic::cell_index(*fixture.player);
        // Each move jumps 31 entries along the list of cells and wraps at its end: with 3000
        // cells, step 96 goes to cell 2976 and step 97 to cell 7.
        const auto cell = fixture.cells[(step++ * 31) % fixture.cells.size()];
        fixture.player->place({cell.x, cell.y, cell.x + 1, cell.y + 1}, 4);
        // The list is shared by all passes, so it is emptied to keep one move's orders from piling
        // onto the next.
        acts.clear();
        logic::update_view(acts, *fixture.player, logic::cell_index(*fixture.player), from, false,
                           true);
        benchmark::DoNotOptimize(acts.data());
    }
    state.SetItemsProcessed(state.iterations() * (kUnits + kObjects));
}
BENCHMARK(BM_ViewUpdatePerMove60Units100Objects)->Unit(benchmark::kMicrosecond);

void BM_RadiusScan60Units100Objects(benchmark::State& state) {
    view_fixture_t fixture;
    if (!fixture.player) return state.SkipWithError("no floor");
    std::size_t hidden = 0;
    for (auto _ : state) {
        // A new record for each scan, so the "hidden/scan" counter shows the last scan alone and
        // not a running sum. The player stays on the first cell throughout.
        logic::scoped_t record;
        logic::scan_all_targets(record, *fixture.system, *fixture.player, 2);
        hidden = record.leaving.size();
        benchmark::DoNotOptimize(record.markers.size());
    }
    state.counters["hidden/scan"] = static_cast<double>(hidden);
    state.SetItemsProcessed(state.iterations() * (kUnits + kObjects));
}
BENCHMARK(BM_RadiusScan60Units100Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
