// The frame costs of the revival, the dark magic and the dash hits on the
// recording device, each started through the dispatcher as the program does
// and run at 60 frames a second over its whole course: update alone (Arg 0)
// and with the vertex writing of every layer up to 16 (Arg 1). Times are
// per frame.
#include <benchmark/benchmark.h>

#include <bit>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"

namespace {

// The camera 40 units in front of the origin, and the pictures the three
// effects load.
bool StartBlessingScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 0, -40},
        {"effect01",  "cross_00",  "cross_01",   "wind_00",   "ball_02",   "ball_03",   "ball_05",
         "circle_01", "circle_02", "circle_04",  "circle_11", "circle_19", "circle_30", "hit1",
         "hit2",      "shine_00",  "spark_ball", "smoke_00",  "explo_00",  "thunder_00"});
}

// Starts `request` afresh each iteration and times `frames` frames of it.
void RunFrames(benchmark::State& state, const char* name, const EffectRequest& request,
               int frames) {
    RecordingDeviceFolder folder(name);
    if (!StartBlessingScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        CreateEffectById(request);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame) clock.FrameThroughLayer(16);
    }
    clock.Report(state);
    EndEffectScene();
}

constexpr float kAt[3] = {0, 0, 0};

// Effect 418: pale pillars, eight flash waves with a central flash of 3,
// then ten swirl pairs; it ends a little after 2 s.
void BM_RevivalFrames(benchmark::State& state) {
    RunFrames(state, "blessing_revival", MakeEffectRequest(418, kAt, 1, nullptr), 150);
}
BENCHMARK(BM_RevivalFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Effect 347: the heavy dark magic (twenty holes, thunder sounds) gathering
// for 1 s, bursting, and its burst playing out.
void BM_DarkMagicFrames(benchmark::State& state) {
    RunFrames(state, "blessing_dark_magic", MakeEffectRequest(347, kAt, 1, nullptr), 150);
}
BENCHMARK(BM_DarkMagicFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Effect 64: three wind streaks 0.1 s apart over 0.5 s and the burst strike
// at the target, then 1 s of its particles.
void BM_TripleDashFrames(benchmark::State& state) {
    const float target[3] = {20, 0, 0};
    EffectRequest request = MakeEffectRequest(64, kAt, 1, target);
    request.value = std::bit_cast<std::uint32_t>(0.5f);
    RunFrames(state, "blessing_dash", request, 90);
}
BENCHMARK(BM_TripleDashFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
