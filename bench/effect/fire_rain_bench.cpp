// The fire rain's frame costs on the recording device: the whole spell
// (about 107 streaks with after-images, 24 fire hits with explosion sheets)
// runs for 3.2 s at 60 frames a second, update alone and with the vertex
// writing of its layers. Times are per frame.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/fire/fire_rain.h"

namespace {

constexpr int kFrames = 192;  // 3.2 s

// Arg 1 also writes the particles' vertices (the passes of layers 2, 5 and
// 16) every frame.
void BM_FireRainWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("fire_rain");
    if (!StartEffectScene(state, folder, {0, 20, -60},
                          {"smoke", "explo_16", "explo_00", "ball_02", "ball_05", "circle_02",
                           "circle_10", "stone_01"}))
        return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::int32_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        auto* rain = new efEffect::CSpecialFire({0, 0, 0}, 1, -0.4712389f);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            if (frame == kFrames - 2) hits = rain->count;
            clock.Frame({2, 5, 16});
        }
    }
    clock.Report(state);
    state.counters["fire_hits"] = double(hits);
    EndEffectScene();
}
BENCHMARK(BM_FireRainWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
