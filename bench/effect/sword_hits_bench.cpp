// The sword hits' frame costs on the recording device: the thunder sword
// (effect 202: thirty lightning runs, a thunder ball and a spinning attack),
// the smoky spiral skill (effect 255: a hundred rising wisps before the
// spiral) and the five-swipe wind slash row (effect 442) run for 1 s at 60
// frames a second, update alone and with the vertex writing of their
// layers. Times are per frame.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"

namespace {

bool StartSwordHitScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"ball_02", "ball_03", "hit1", "hit2", "circle_04", "circle_11",
                             "smoke", "smoke_00", "thunder_00", "effect09", "wind_00"});
}

// Effect `state.range(1)` at the origin and 60 frames; Arg 0 of the first
// range updates only, 1 also writes the vertices of layers 5 and 16.
void BM_SwordHitOneSecond(benchmark::State& state) {
    RecordingDeviceFolder folder("sword_hits");
    if (!StartSwordHitScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartEffect(static_cast<std::int32_t>(state.range(1)), at, 3);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_SwordHitOneSecond)
    ->Args({0, 202})
    ->Args({1, 202})
    ->Args({0, 255})
    ->Args({1, 255})
    ->Args({0, 442})
    ->Args({1, 442})
    ->Unit(benchmark::kMillisecond);

}  // namespace
