// The status marks' costs on the recording device: the wind whirl's
// spawning call (120 orbiting streaks at once) and its frames over its
// life; a blind mark's ten bursts; a downer's rain of 60 streaks; and the
// falling light with its cure fountain, each run at 60 frames a second,
// update alone and with the vertex writing of their layers.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/healing/cure_bad_status.h"
#include "effect/marks/bubble_wind_marks.h"
#include "effect/marks/downer_marks.h"

namespace {

// The camera 40 units in front of the origin, and the marks' pictures.
bool StartMarkScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"wind_00", "smoke", "smoke_00", "bubble_00", "ball_02", "ball_03",
                             "cross_00", "cross_01"});
}

// One SpawnWindVortex call: 120 streaks registered with their textures.
void BM_WindVortexSpawn(benchmark::State& state) {
    RecordingDeviceFolder folder("marks_vortex_spawn");
    if (!StartMarkScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnWindVortex(at, 5, 8.8f, 0);
    }
    state.counters["streaks"] = double(LiveParticles());
    state.SetItemsProcessed(state.iterations() * 120);
    EndEffectScene();
}
BENCHMARK(BM_WindVortexSpawn)->Unit(benchmark::kMicrosecond);

// A whirl's 1.5 s (its longest streak's life) in 90 frames; Arg 1 also
// writes the vertices of layer 5 every frame. Times are per frame.
void BM_WindVortexFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("marks_vortex_frames");
    if (!StartMarkScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnWindVortex(at, 5, 8.8f, 0);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 90; ++frame) clock.Frame({5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_WindVortexFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The blind mark, a downer and the falling light cure from their start
// until all they made has gone (2 s); Arg 1 also writes layers 2 and 5.
template <void (*kStart)(const float*)>
void BM_MarkRun(benchmark::State& state) {
    RecordingDeviceFolder folder("marks_run");
    if (!StartMarkScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        kStart(at);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 120; ++frame) clock.Frame({2, 5});
    }
    clock.Report(state);
    EndEffectScene();
}

void StartBlind(const float* at) {
    new efEffect::CBatBlind(at, 3, 0xa0c86432);
}
void StartDowner(const float* at) {
    SpawnRedDowner(at, 3);
}
void StartFallingLightCure(const float* at) {
    SpawnFallingLightCure(at, 8);
}
BENCHMARK(BM_MarkRun<StartBlind>)
    ->Name("BM_BlindTenBursts")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkRun<StartDowner>)
    ->Name("BM_DownerRain")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkRun<StartFallingLightCure>)
    ->Name("BM_FallingLightCure")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
