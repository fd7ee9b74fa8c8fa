// The upper hits' and bubble stream's frame costs on the recording device
// at 60 frames a second: an upper hit's whole course (its flash, smoke and
// balls, six twinkle bursts with their sparkles and about 25 spark streaks)
// and a poison-bubble stream's second (100 animated sprites), update alone
// and with the vertex writing of their layers.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/upper_hits.h"
#include "effect/spells/poison_blood.h"

namespace {

bool StartUpperScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 0, -40},
        {"circle_11", "ball_02", "explo_00", "spark_ball", "smoke", "bubble_00"});
}

// A rising orange upper hit and 42 frames (0.7 s: the trail and the last
// sparkles); Arg 1 also writes the vertices of layers 2 and 5.
void BM_UpperHitCourse(benchmark::State& state) {
    RecordingDeviceFolder folder("upper_hit");
    if (!StartUpperScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CUpperHitEx(at, 1, 2, 1, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 42; ++frame) clock.Frame({2, 5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_UpperHitCourse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A bubble stream's whole second: 60 frames.
void BM_BubbleStreamSecond(benchmark::State& state) {
    RecordingDeviceFolder folder("bubble_stream");
    if (!StartUpperScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0}, along[3] = {1, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CBubblePoison(at, along, 3, 0xc832c832);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) clock.Frame({2});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_BubbleStreamSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
