// The interface's commands: a chain of 100,000 moment commands run to its end
// inside one pass (against the same payloads called from a plain vector),
// and one scene pass over 1,000 running waits (against a pass over 1,000
// bare advancer nodes).
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/advance_info.h"
#include "core/node.h"
#include "interface/commands/interface.h"

namespace {

namespace Interface = vessik::Interface;

constexpr int kChain = 100000;
constexpr int kWaits = 1000;

vessik::advance_info_t playing(double dt) {
    vessik::advance_info_t info;
    info.dt = dt;
    info.advance_dt = dt;
    info.running = true;
    info.is_top = true;
    info.advancing = true;
    return info;
}

void BM_ChainedMomentCommands(benchmark::State& state) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui({.advancers = &advancers});
    std::int64_t sum = 0;
    for (auto _ : state) {
        const auto head = ui.driver_a().push(ui.wait_time(0.0));
        auto tail = head;
        for (int k = 0; k < kChain; ++k) tail = tail->push(ui.callback([&sum] { ++sum; }));
        tail.reset();
        advancers.call_each_sorted(playing(0.0));
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_ChainedMomentCommands)->Unit(benchmark::kMillisecond);

// Bare baseline: the same payloads made and called from a vector.
void BM_ChainedMomentCommandsBare(benchmark::State& state) {
    std::int64_t sum = 0;
    for (auto _ : state) {
        std::vector<std::function<void()>> payloads;
        for (int k = 0; k < kChain; ++k) payloads.emplace_back([&sum] { ++sum; });
        for (const auto& payload : payloads) payload();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_ChainedMomentCommandsBare)->Unit(benchmark::kMillisecond);

void BM_PassOfWaits(benchmark::State& state) {
    vessik::advancer::container_t advancers;
    Interface::interface_t ui({.advancers = &advancers});
    for (int k = 0; k < kWaits; ++k) ui.driver_a().push(ui.wait_time(1e300));
    const vessik::advance_info_t info = playing(0.016);
    for (auto _ : state) advancers.call_each_sorted(info);
    state.SetItemsProcessed(state.iterations() * kWaits);
}
BENCHMARK(BM_PassOfWaits)->Unit(benchmark::kMicrosecond);

// Bare baseline: a pass over as many advancer nodes that only count down.
class countdown_t final : public vessik::advancer::node_t {
public:
    void advance(const vessik::advance_info_t& info) override { remaining -= info.dt; }
    double remaining = 1e300;
};

void BM_PassOfWaitsBare(benchmark::State& state) {
    vessik::advancer::container_t advancers;
    std::vector<std::shared_ptr<countdown_t>> nodes;
    for (int k = 0; k < kWaits; ++k)
        nodes.push_back(
            vessik::ptr_container::push_weak(advancers, std::make_shared<countdown_t>()));
    const vessik::advance_info_t info = playing(0.016);
    for (auto _ : state) advancers.call_each_sorted(info);
    state.SetItemsProcessed(state.iterations() * kWaits);
}
BENCHMARK(BM_PassOfWaitsBare)->Unit(benchmark::kMicrosecond);

}  // namespace
