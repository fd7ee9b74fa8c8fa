// The fire storm's and the thunder grids' costs on the recording device:
// the thunder-and-rock grid's spawning call (a storm, a field of ice, 13
// rocks on one shared model, 24 bolts, 8 balls and 8 swirls) and its first
// second of frames; a thunder grid of radius 6 (121 cells) spawned; and a
// fire storm of size 1.6 over its whole life at 60 frames a second.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/fire/fire_storm.h"
#include "effect/thunder_shots/thunder_grids.h"

namespace {

bool StartStormScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -60},
                            {"ball_02", "ball_03", "ball_05", "effect06", "circle_11", "circle_18",
                             "effect09", "smoke_00", "wind_00", "wind_03", "thunder_04", "ice_00"});
}

void BM_ThunderCrushGridSpawn(benchmark::State& state) {
    RecordingDeviceFolder folder("storm_crush_grid");
    if (!StartStormScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnThunderCrushGrid(at);
    }
    state.counters["effects"] = double(g_effects.size());
    EndEffectScene();
}
BENCHMARK(BM_ThunderCrushGridSpawn)->Unit(benchmark::kMicrosecond);

// 60 frames after the call; Arg 1 also writes the particles' vertices.
void BM_ThunderCrushGridFirstSecond(benchmark::State& state) {
    RecordingDeviceFolder folder("storm_crush_frames");
    if (!StartStormScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnThunderCrushGrid(at);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) clock.Frame({2, 5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_ThunderCrushGridFirstSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ThunderGridRadiusSixSpawn(benchmark::State& state) {
    RecordingDeviceFolder folder("storm_thunder_grid");
    if (!StartStormScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnThunderGrid(at, 6, 1.6f, 0, 0, 0.5f, 5, 0, 0);
    }
    state.counters["effects"] = double(g_effects.size());
    EndEffectScene();
}
BENCHMARK(BM_ThunderGridRadiusSixSpawn)->Unit(benchmark::kMicrosecond);

// A storm of size 1.6 lives 0.628 s: 38 frames.
void BM_FireStormLife(benchmark::State& state) {
    RecordingDeviceFolder folder("storm_fire");
    if (!StartStormScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CFireStorm(at, 1.6f, 0);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 38; ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_FireStormLife)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
