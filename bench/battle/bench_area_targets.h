// The floor of the area-use benchmarks: an 80 x 50 floor whose record
// tables a benchmark gives, one user of unit record 10 on the party's side
// and `count` opposed units of record 300 spread over the floor's cells,
// all computer units of fixed HP (bench_npc_t), so that every pass over
// them sees the same floor. Without a floor `user` stays empty. And the
// benchmark loop of one use resolved whole per pass.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/resolver/effect_resolution.h"
#include "battle/resolver/use_context.h"
#include "battle/system/system.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "data/records/master_tables.h"

struct bench_area_targets_t {
    bench_battle_floor_t floor;
    std::shared_ptr<vessik::battle::unit::unit_t> user;
    std::vector<std::shared_ptr<vessik::battle::unit::unit_t>> targets;

    bench_area_targets_t(int count, const std::vector<std::string>& tables)
        : floor(80, 50, false, tables) {
        vessik::battle::system_t* system = floor.system;
        const auto& cells = floor.cells;
        if (system == nullptr || cells.size() < static_cast<std::size_t>(count) + 1) return;
        for (int k = 0; k <= count; ++k) {
            const auto cell = cells[(static_cast<std::size_t>(k) * 7919) % cells.size()];
            auto made = std::make_shared<bench_npc_t>(vessik::battle::unit::unit_t::args_new(
                system, system->serial_counter, info::find_unitinf(k == 0 ? 10 : 300),
                {cell.x, cell.y}, 4, system->seed, k == 0 ? 0x01u : 0x0100u));
            system->units[made->id()] = made;
            if (k == 0)
                user = made;
            else
                targets.push_back(made);
        }
    }
};

// One use of `skill` by the fixture's user per pass, resolved whole; the
// counter "targets" gives the act records of the last pass.
inline void run_area_use(benchmark::State& state, const bench_area_targets_t& fixture,
                         const info::skillinf_t& skill) {
    namespace logic = vessik::battle::logic;
    if (!fixture.user) return state.SkipWithError("no floor");
    std::size_t subjects = 0;
    for (auto _ : state) {
        vessik::battle::act::act_list_t acts;
        logic::action_slot_t slot;
        std::uint8_t flags = logic::kFirstUse | logic::kNoChainFollows;
        vessik::battle::use_context_t use(skill, 0, 0, {}, false);
        logic::resolve_request_t request(acts, slot, fixture.user, use, flags);
        logic::resolution_t resolution(request);
        benchmark::DoNotOptimize(resolution.run());
        subjects = slot ? slot->subjects.size() : 0;
    }
    state.counters["targets"] = static_cast<double>(subjects);
    state.SetItemsProcessed(state.iterations());
}
