// Chaining behind busy actors: a moment command pushed with
// push_after_actor into a command container that runs 100 chains, each
// busy with its own unit. Once for a unit none of them holds (the command
// runs at once), once behind the busy chain of its unit; beside it the
// plain push of the same command into the same container.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/node.h"
#include "interface/actions/actor_commands.h"
#include "interface/commands/interface.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kChains = 100;
// Pushes per rebuild of the busy chains, so that chains stay short.
constexpr int kBatch = 100;

// Busy with one unit until the benchmark drops it.
class busy_node_t final : public vessik::driver::node_t, public Interface::has_actor_t {
public:
    explicit busy_node_t(std::uint32_t unit) : has_actor_t(unit) {}
};

struct busy_scene_t {
    busy_scene_t() {
        for (std::uint32_t unit = 1; unit <= kChains; ++unit)
            ui->driver_a().push(std::make_shared<busy_node_t>(unit));
    }
    vessik::advancer::container_t advancers;
    std::unique_ptr<Interface::interface_t> ui =
        std::make_unique<Interface::interface_t>(Interface::services_t{.advancers = &advancers});
};

// `unit` 0 matches no chain; any other unit its own.
void RunPushes(benchmark::State& state, std::uint32_t unit, bool plain) {
    auto scene = std::make_unique<busy_scene_t>();
    int pushed = 0;
    for (auto _ : state) {
        auto node = scene->ui->callback({});
        if (plain)
            scene->ui->driver_a().push(std::move(node));
        else
            scene->ui->push_after_actor(std::move(node), unit);
        if (++pushed % kBatch == 0) {
            state.PauseTiming();
            scene = std::make_unique<busy_scene_t>();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PushAfterActorNoneBusy(benchmark::State& state) {
    RunPushes(state, 0, false);
}
BENCHMARK(BM_PushAfterActorNoneBusy);

void BM_PushAfterActorBehindItsChain(benchmark::State& state) {
    RunPushes(state, kChains / 2, false);
}
BENCHMARK(BM_PushAfterActorBehindItsChain);

// Bare baseline: the plain push of the same command.
void BM_PushAfterActorBare(benchmark::State& state) {
    RunPushes(state, 0, true);
}
BENCHMARK(BM_PushAfterActorBare);

}  // namespace
