// The interface's actor lookups and one scene pass over a battle's actors:
// a million lookups alternating between two units (the cache answers every
// one) beside the same lookups over three units (each one searches the map),
// and one pass over 200 standing actors and 1,000 running waits beside the
// pass over the waits alone.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/battle/bench_sprite_actors.h"
#include "interface/actors/actor_registry.h"

namespace {

constexpr int kLookups = 1000000;
constexpr int kActors = 200;
constexpr int kWaits = 1000;

// A million lookups cycling over `units` units.
void run_lookups(benchmark::State& state, std::uint32_t units) {
    sprite_actors_t scene(static_cast<int>(units), 20);
    vessik::Interface::actor_registry_t& actors = scene.ui->implement().actors();
    const std::uint64_t searches_before = actors.map_searches();
    std::uint64_t found = 0;
    for (auto _ : state)
        for (int k = 0; k < kLookups; ++k)
            found += actors.find_actor(static_cast<std::uint32_t>(k) % units + 1) != nullptr;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * kLookups);
    state.counters["map_searches_per_lookup"] =
        static_cast<double>(actors.map_searches() - searches_before) /
        (static_cast<double>(state.iterations()) * kLookups);
}

void BM_ActorLookupsOverTwoUnits(benchmark::State& state) {
    run_lookups(state, 2);
}
BENCHMARK(BM_ActorLookupsOverTwoUnits)->Unit(benchmark::kMillisecond);

void BM_ActorLookupsOverThreeUnits(benchmark::State& state) {
    run_lookups(state, 3);
}
BENCHMARK(BM_ActorLookupsOverThreeUnits)->Unit(benchmark::kMillisecond);

void BM_PassOf200ActorsAnd1000Waits(benchmark::State& state) {
    sprite_actors_t scene(kActors, 20);
    for (int k = 0; k < kWaits; ++k) scene.ui->driver_a().push(scene.ui->wait_time(1e300));
    const vessik::advance_info_t info = sprite_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
}
BENCHMARK(BM_PassOf200ActorsAnd1000Waits)->Unit(benchmark::kMicrosecond);

// The baseline: the same pass with the waits and no actors.
void BM_PassOf1000WaitsWithoutActors(benchmark::State& state) {
    sprite_actors_t scene(0, 20);
    for (int k = 0; k < kWaits; ++k) scene.ui->driver_a().push(scene.ui->wait_time(1e300));
    const vessik::advance_info_t info = sprite_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
}
BENCHMARK(BM_PassOf1000WaitsWithoutActors)->Unit(benchmark::kMicrosecond);

}  // namespace
