// One frame of 100 actors gliding over the floor at once: the cost of each
// actor's advance (its figure's step, which steps the glide attached to it:
// the actor's lookup, the new place and the figure's placement), beside the
// bare advance of the same figures standing still. Footers and condition
// icons are not on the actors yet.
#include <benchmark/benchmark.h>

#include "bench/battle/bench_sprite_actors.h"

namespace {

constexpr int kActors = 100;

// Each actor starts a glide to the far side of the floor that outlasts the
// run.
void start_moves(sprite_actors_t& scene) {
    for (int k = 0; k < kActors; ++k)
        scene.ui->driver_a().push(
            scene.ui->fly(static_cast<std::uint32_t>(k + 1), {k % 10, 1000}, 1e9));
}

void BM_HundredMovingActorsAdvance(benchmark::State& state) {
    sprite_actors_t scene(kActors, 10);
    start_moves(scene);
    const vessik::advance_info_t info = sprite_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
    state.counters["per_actor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActors,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredMovingActorsAdvance)->Unit(benchmark::kMicrosecond);

// The baseline: the same figures advancing without a glide.
void BM_HundredStandingActorsAdvance(benchmark::State& state) {
    sprite_actors_t scene(kActors, 10);
    const vessik::advance_info_t info = sprite_actors_t::frame();
    for (auto _ : state) scene.advancers.call_each_sorted(info);
    state.counters["per_actor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kActors,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HundredStandingActorsAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace
