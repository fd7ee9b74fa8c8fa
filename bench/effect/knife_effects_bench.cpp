// The knife effects' frame costs on the recording device: the 24-cut flurry
// with arc sparks (effect 389) and the fourth knife skill (effect 206) run
// for 1 s at 60 frames a second, update alone and with the vertex writing
// of their layers.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"

namespace {

bool StartKnifeScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"ball_02", "ball_03", "hit1", "hit2", "circle_04", "circle_11",
                             "circle_30", "wind_00", "shine_00"});
}

// Effect `state.range(1)` at the origin and 60 frames; Arg 0 of the first
// range updates only, 1 also writes the vertices of layers 5 and 16.
void BM_KnifeEffectOneSecond(benchmark::State& state) {
    RecordingDeviceFolder folder("knife_effects");
    if (!StartKnifeScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartEffect(static_cast<std::int32_t>(state.range(1)), at, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) {
            clock.Frame({5, 16});
            state.PauseTiming();
            peak = std::max(peak, LiveParticles());
            state.ResumeTiming();
        }
    }
    clock.Report(state);
    state.counters["peak_particles"] = double(peak);
    EndEffectScene();
}
BENCHMARK(BM_KnifeEffectOneSecond)
    ->Args({0, 389})
    ->Args({1, 389})
    ->Args({0, 206})
    ->Args({1, 206})
    ->Unit(benchmark::kMillisecond);

}  // namespace
