// The valets' steps of one round on a 40 x 30 room floor: four valets in a
// line behind the party's unit, which has just stepped east, each take
// their step 1 (keeping up along the trail) and step 2 (skill choice,
// repositioning or catching up), with six enemies about the room.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/logic/npc_entries.h"
#include "battle/logic/npc_turn.h"
#include "battle/system/system.h"
#include "battle/units/npc_unit.h"
#include "battle/units/unit_ai.h"
#include "battle/units/unit_object.h"
#include "battle/units/valet_order.h"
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
constexpr int kEnemies = 6;

struct valet_floor_t {
    bench_battle_floor_t floor{40, 30, /*rooms_only=*/true};
    battle::system_t* system = floor.system;
    std::shared_ptr<unit::unit_t> leader;
    point_t leader_cell{};
    std::vector<std::shared_ptr<unit::unit_t>> valets;
    std::vector<point_t> valet_cells;
    std::vector<std::shared_ptr<unit::unit_t>> enemies;

    valet_floor_t() {
        const std::vector<point_t>& cells = floor.cells;
        if (cells.size() < 100) return;
        vessik::data::sections().dvalet.change()[10] = vessik::data::valet_record_t{};
        // The party walks east along the middle row of the room.
        const point_t middle = cells[cells.size() / 2];
        leader_cell = {middle.x + 2, middle.y};
        leader = std::make_shared<bench_npc_t>(floor.args(leader_cell, 2, 0x01u));
        system->units[leader->id()] = leader;
        for (int k = 0; k < kValets; ++k) {
            const point_t cell{leader_cell.x - 2 - k, leader_cell.y};
            auto made = std::make_shared<unit::valet_unit_t>(
                floor.args(cell, 2, 0x02u),
                unit::valet_extension_t{{static_cast<std::uint32_t>(k + 1), false}, 10});
            system->units[made->id()] = made;
            battle::add_valet_to_order(battle::order_maps(*system), made);
            valets.push_back(made);
            valet_cells.push_back(cell);
        }
        for (int k = 0; k < kEnemies; ++k) {
            const point_t cell = cells[(k * 7919 + 13) % cells.size()];
            auto made = std::make_shared<bench_npc_t>(floor.args(cell, 4, 0x0100u));
            system->units[made->id()] = made;
            enemies.push_back(made);
        }
    }

    // Every unit back on its cell, the leader's last step east fresh in its
    // trail.
    void reset() {
        for (std::size_t k = 0; k < valets.size(); ++k) {
            const point_t c = valet_cells[k];
            valets[k]->place({c.x, c.y, c.x + 1, c.y + 1}, 2);
            logic::log_t& log = battle::unit_log_get(*valets[k]);
            log.trail = {vessik::stratum::grid_index(c)};
            log.dirty = true;
        }
        logic::log_t& log = battle::unit_log_get(*leader);
        log.trail = {vessik::stratum::grid_index(leader_cell),
                     vessik::stratum::grid_index({leader_cell.x - 1, leader_cell.y})};
        log.dirty = true;
    }
};

void BM_ValetTurnFourValets(benchmark::State& state) {
    valet_floor_t fixture;
    if (!fixture.leader) return state.SkipWithError("no floor");
    battle::act::act_list_t acts;
    logic::action_slot_t slot;
    std::size_t moved = 0;
    for (auto _ : state) {
        fixture.reset();
        acts.clear();
        moved = 0;
        for (const std::int32_t step : {1, 2}) {
            logic::npc_step_args_t args;
            args.leader = fixture.leader;
            args.step = step;
            for (const auto& valet : fixture.valets)
                if (logic::valet_turn(acts, slot, valet, args) < 0) ++moved;
        }
        benchmark::DoNotOptimize(acts.data());
    }
    state.counters["moved/round"] = static_cast<double>(moved);
    state.SetItemsProcessed(state.iterations() * kValets * 2);
}
BENCHMARK(BM_ValetTurnFourValets)->Unit(benchmark::kMicrosecond);

}  // namespace
