// The valets' repositioning on a 40 x 30 room floor: four valets strung
// out across the room come back around the party's unit, first onto the
// cells the dungeon record remembers for them (two of them taken by
// enemies, so those valets search the spiral), then, with nothing
// remembered, onto the unit's own spiral. One iteration plans the move and
// applies it to every valet.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/actions/valet_reposition.h"
#include "battle/acts/act_unit.h"
#include "battle/system/system.h"
#include "battle/units/valet_unit.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/save/data_store.h"
#include "dungeon/grid.h"

namespace {

namespace battle = vessik::battle;
namespace logic = vessik::battle::logic;
namespace unit = vessik::battle::unit;
using vessik::stratum::point_t;

constexpr int kValets = 4;
constexpr std::int32_t kRemembered = 0x220000FB;

// The floor comes first so that it goes last, after the units and the participant record that
// refer to its battle.
struct reposition_floor_t {
    bench_battle_floor_t floor{40, 30, /*rooms_only=*/true};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::unit_t> leader;
    std::vector<std::shared_ptr<unit::unit_t>> valets;
    std::vector<point_t> valet_cells;
    std::vector<std::shared_ptr<unit::unit_t>> enemies;
    // The bytes of the skill record the action is built on. They live in the fixture because each
    // pass makes its skillinf_t from a pointer to them.
    std::array<std::uint8_t, 88> row{};
    std::unique_ptr<logic::participant_t> user;

    reposition_floor_t() {
        const std::vector<point_t>& cells = floor.cells;
        // Leaves the leader empty, which RunReposition tests before it touches anything else.
        if (cells.size() < 100) return;
        // A blank record under 10, the same number each valet's extension is given below.
        vessik::data::sections().dvalet.change()[10] = vessik::data::valet_record_t{};
        const point_t middle = cells[cells.size() / 2];
        leader = std::make_shared<bench_npc_t>(floor.args(middle, 2, 0x01u));
        system->units[leader->id()] = leader;
        user = std::make_unique<logic::participant_t>(leader);
        const std::int32_t kind = 55;
        std::memcpy(&row[28], &kind, 4);
        std::memcpy(&row[32], &kRemembered, 4);
        auto& remembered = vessik::data::dungeon_instance().change().pairs;
        const auto width = static_cast<std::int32_t>(vessik::stratum::grid_width);
        for (int k = 0; k < kValets; ++k) {
            // Spreads the valets over the list of cells: with 600 cells they take cells 7, 338, 69
            // and 400.
            const point_t cell = cells[(k * 331 + 7) % cells.size()];
            auto made = std::make_shared<unit::valet_unit_t>(
                floor.args(cell, 2, 0x02u),
                unit::valet_extension_t{{static_cast<std::uint32_t>(k + 1), false}, 10});
            made->set_hp_direct(20.0, false);
            system->units[made->id()] = made;
            valets.push_back(made);
            valet_cells.push_back(cell);
            // Remembered two steps behind the leader, in a line.
            const point_t kept{middle.x - 2 - k, middle.y};
            // Keyed by the valet's unit id, with the cell packed into one index. The row length is
            // the grid's width and not the floor's 40: a cell at (17, 15) is kept as 17 + 15 *
            // width.
            remembered[static_cast<std::int32_t>(made->id())] = {kept.x + kept.y * width, 2};
            // Every other remembered cell is taken.
            if (k % 2 == 1) {
                // Holds for k = 1 and k = 3, so the enemies stand 3 and 5 cells from the leader
                // and the valets remembered at 2 and 4 cells find theirs free.
                auto enemy = std::make_shared<bench_npc_t>(floor.args(kept, 4, 0x0100u));
                system->units[enemy->id()] = enemy;
                enemies.push_back(enemy);
            }
        }
    }

    // Puts the valets back on their starting cells, as a pass would otherwise begin with them
    // already around the leader. The area's second corner lies one past the cell, so {x, y, x + 1,
    // y + 1} covers one cell.
    void reset() {
        for (std::size_t k = 0; k < valets.size(); ++k) {
            const point_t c = valet_cells[k];
            valets[k]->place({c.x, c.y, c.x + 1, c.y + 1}, 2);
        }
    }
};

void RunReposition(benchmark::State& state, bool remembered) {
    reposition_floor_t fixture;
    if (!fixture.leader) return state.SkipWithError("no floor");
    // The fixture fills the remembered cells in either case, so they are emptied here, after it is
    // built and before the first pass.
    if (!remembered) vessik::data::dungeon_instance().change().pairs.clear();
    std::size_t placed = 0;
    for (auto _ : state) {
        // Runs inside the timed loop, so the figure includes the cost of placing four valets.
        fixture.reset();
        // Built anew for each pass, so no placement is carried over from the pass before.
        logic::repos_valet_t action(nullptr, fixture.user.get(), nullptr, nullptr,
                                    info::skillinf_t(fixture.row.data()), info::skillinf_t{});
        // Plans for all valets at once and must come before the apply calls, which carry the plan
        // out one valet at a time.
        action.place_valets();
        placed = action.placement.size();
        for (const auto& valet : fixture.valets) {
            battle::act::subject_t subject(*valet);
            logic::participant_t target(valet);
            action.apply(subject, target);
        }
        benchmark::DoNotOptimize(action.placement.size());
    }
    state.counters["placed"] = static_cast<double>(placed);
    // Counts valets and not passes, so the rate reads as valets handled per second.
    state.SetItemsProcessed(state.iterations() * kValets);
}

void BM_ValetRepositionRememberedCells(benchmark::State& state) {
    RunReposition(state, true);
}
BENCHMARK(BM_ValetRepositionRememberedCells)->Unit(benchmark::kMicrosecond);

void BM_ValetRepositionUsersSpiral(benchmark::State& state) {
    RunReposition(state, false);
}
BENCHMARK(BM_ValetRepositionUsersSpiral)->Unit(benchmark::kMicrosecond);

}  // namespace
