// The curse rain's frame costs on the recording device: the whole rain (700
// drops, each a streak, six rings, four droplets and four swirl tubes) runs
// for 3.4 s at 60 frames a second, until its last drops have finished,
// update alone and with the vertex writing of layer 2. Times are per frame.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/spells/curse_rain.h"
#include "effect/toolkit/effect_model.h"

namespace {

constexpr int kFrames = 204;  // 3.4 s

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// Arg 1 also writes the particles' vertices (layer 2) every frame.
void BM_CurseRainWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("curse_rain");
    if (!StartEffectScene(state, folder, {0, 20, -60}, {"hit2", "wind_00", "ball_03", "effect01"}))
        return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t peakModels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        const float at[3] = {0, 0, 0};
        SpawnCurseRain(at, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            clock.Frame({2});
            state.PauseTiming();
            peakModels = std::max(peakModels, Models());
            state.ResumeTiming();
        }
    }
    clock.Report(state);
    state.counters["peak_models_alive"] = double(peakModels);
    EndEffectScene();
}
BENCHMARK(BM_CurseRainWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
