// Turning a skill action's moving objects into screen-interface commands,
// each beside a bare baseline in the same run:
//   - a knock-back of one subject that pushes a chain of 8 pile-ups (the
//     blow step's prepare and push), beside one plain wait per link chained
//     after the action's base;
//   - a scatter of 40 objects from one point, beside one plain wait per
//     entry chained after the release wait.
// Both report the command nodes they attached ("nodes").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/acts/act_action.h"
#include "battle/acts/act_builder.h"
#include "battle/acts/action_objects.h"
#include "battle/acts/motion_parts.h"
#include "battle/acts/motion_table.h"
#include "bench/battle/bench_battle_floor.h"
#include "bench/battle/bench_npc_unit.h"
#include "core/node.h"
#include "interface/commands/interface.h"
#include "vlib/doc_value.h"

namespace {

namespace act = vessik::battle::act;
namespace Interface = vessik::Interface;
namespace driver = vessik::driver;

constexpr int kPileUps = 8;
constexpr int kScattered = 40;

struct scene_t {
    scene_t() { Renew(); }
    void Renew() {
        ui = std::make_unique<Interface::interface_t>(
            Interface::services_t{.advancers = &advancers});
        pair = std::make_unique<act::timing_pair_t>(
            act::timing_pair_t{{{}, ui.get(), std::make_shared<driver::dummy_t>()},
                               {{}, ui.get(), std::make_shared<driver::dummy_t>()}});
    }
    // Every node reachable from the two bases.
    std::size_t Nodes() const {
        std::vector<driver::node_t*> nodes{pair->first.head.get(), pair->second.head.get()};
        for (std::size_t k = 0; k < nodes.size(); ++k)
            for (const driver::node_ptr& next : nodes[k]->successors())
                if (std::find(nodes.begin(), nodes.end(), next.get()) == nodes.end())
                    nodes.push_back(next.get());
        return nodes.size() - 2;
    }

    vessik::advancer::container_t advancers;
    std::unique_ptr<Interface::interface_t> ui;
    std::unique_ptr<act::timing_pair_t> pair;
};

// The subject pushed from (1, 2) to (2, 2) into a chain of 8 units, each
// pushed one cell east into the next.
std::unique_ptr<act::action_t> ChainAction(const bench_npc_t& unit) {
    auto action =
        std::make_unique<act::action_t>(nullptr, info::skillinf_t{}, 0, 0, act::user_t{}, false);
    action->user.user_dir = 2;
    act::subject_t subject;
    subject.id = 0x20000100;
    subject.cell = {1, 2, 2, 3};
    subject.home = {2, 2, 3, 3};
    std::shared_ptr<act::pileup_t>* link = &subject.next_pileup;
    for (int k = 0; k < kPileUps; ++k) {
        *link = act::pileup_t::make(unit, {2 + k, 2, 3 + k, 3}, {3 + k, 2, 4 + k, 3}, 0);
        link = &(*link)->next_pileup;
    }
    action->subjects.push_back(std::move(subject));
    return action;
}

// A blow of 0.125 s a cell.
std::unique_ptr<act::blow_t> BlowStep() {
    const doc_node_t empty;
    act::row_args_t args(empty, 0);
    auto blow = std::make_unique<act::blow_t>(args);
    blow->speed = 0.125;
    return blow;
}

void BM_KnockBackChainOf8(benchmark::State& state) {
    bench_battle_floor_t floor{80, 50, true};
    const bench_npc_t unit(floor.args({0, 0}, 2, 0x0100u));
    const std::unique_ptr<act::blow_t> blow = BlowStep();
    const act::motion_t motion;
    scene_t scene;
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto action = ChainAction(unit);
        scene.Renew();
        act::act_builder_t builder(*scene.ui);
        act::times_t times(0.25, 0.5, 0.75, 1.0, 0);
        state.ResumeTiming();
        blow->prepare(builder, *action, 0.5, times);
        blow->push({scene.pair->first.head, scene.pair->second.head}, builder, *action, 0.5, times,
                   motion, false);
        state.PauseTiming();
        nodes = scene.Nodes();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_KnockBackChainOf8)->Unit(benchmark::kMicrosecond);

// Bare baseline: one plain wait per link after the first base.
void BM_KnockBackChainBare(benchmark::State& state) {
    scene_t scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        for (int k = 0; k <= kPileUps; ++k)
            scene.pair->first.head->push(scene.ui->wait_time(0.125 * k));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KnockBackChainBare)->Unit(benchmark::kMicrosecond);

// 40 objects from (4, 4) to the cells of a ring around it.
act::scatter_record_t Scatter() {
    act::scatter_record_t record;
    record.origin = {4.0f, 4.0f};
    for (int k = 0; k < kScattered; ++k) {
        act::scatter_entry_t entry;
        entry.object = 0x30000000 + static_cast<std::uint32_t>(k);
        entry.cell = {k % 9, (k / 9) * 2};
        entry.kind = k % 4;
        record.entries.push_back(std::move(entry));
    }
    return record;
}

void BM_Scatter40(benchmark::State& state) {
    const act::scatter_record_t record = Scatter();
    scene_t scene;
    act::times_t times(0.25, 0.5, 0.75, 1.0, 0);
    std::size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        act::build_scatter(record, *scene.ui, *scene.pair, times, 0);
        state.PauseTiming();
        nodes = scene.Nodes();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_Scatter40)->Unit(benchmark::kMicrosecond);

// Bare baseline: one plain wait per entry after the release wait.
void BM_Scatter40Bare(benchmark::State& state) {
    scene_t scene;
    act::times_t times(0.25, 0.5, 0.75, 1.0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Renew();
        state.ResumeTiming();
        const driver::node_ptr w = act::suborder_timing_wait(scene.pair->second, times.release);
        for (int k = 0; k < kScattered; ++k) w->push(scene.ui->wait_time(0.01 * k));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Scatter40Bare)->Unit(benchmark::kMicrosecond);

}  // namespace
