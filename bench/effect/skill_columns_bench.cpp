// The skill hit columns' frame costs on the recording device: the row of
// seven columns (effect 433) and the aura of ring columns with its thirty
// motes (effect 236), each run to its end at 60 frames a second, update
// alone and with the vertex writing of layer 5.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"

namespace {

bool StartColumnScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"effect01", "effect06", "circle_04", "circle_11", "wind_00", "ball_02",
                             "ball_03", "ball_05", "s_ring0"});
}

// Arg 0: 0 update only, 1 with vertex writing; Arg 1: the effect number;
// Arg 2: frames to run.
void BM_ColumnEffectFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("skill_columns");
    if (!StartColumnScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    const auto id = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        CreateEffectById(MakeEffectRequest(id, at, 2, nullptr));
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < state.range(2); ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_ColumnEffectFrames)
    ->Args({0, 433, 60})
    ->Args({1, 433, 60})
    ->Args({0, 236, 120})
    ->Args({1, 236, 120})
    ->Unit(benchmark::kMillisecond);

}  // namespace
