// The spear thrusts' frame costs on the recording device: the flurry of ten
// red thrusts 0.1 s apart run for 1.5 s at 60 frames a second, and the
// double whirlwind over its 1.3 s, update alone and with the vertex writing
// of their layers.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"

namespace {

bool StartThrustScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"ball_02", "explo_00", "circle_11", "circle_04", "effect01",
                             "effect06", "effect09", "spark_ball", "wind_00", "smoke", "hit2"});
}

// One effect number at scale 3 and `frames` frames of 1/60 s; Arg 1 also
// writes the particles' vertices (layers 5 and 16) every frame. Times are
// per frame.
void RunEffectFrames(benchmark::State& state, std::int32_t id, int frames, const char* name) {
    RecordingDeviceFolder folder(name);
    if (!StartThrustScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartEffect(id, at, 3);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}

void BM_ThrustFlurry(benchmark::State& state) {
    RunEffectFrames(state, 249, 90, "thrust_flurry");
}
BENCHMARK(BM_ThrustFlurry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DoubleWhirlwind(benchmark::State& state) {
    RunEffectFrames(state, 241, 78, "double_whirlwind");
}
BENCHMARK(BM_DoubleWhirlwind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
