// The pentagram pillars' frame costs on the recording device: the magic
// circle and all 157 pillars (55 along the star's rays, 102 round the
// circle, each stacking tubes and throwing streaks) run for 3 s at 60 frames
// a second, until the last pillar has finished, update alone and with the
// vertex writing of layer 5. Times are per frame.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/upper_pillar.h"
#include "effect/spells/cross_cyclone.h"
#include "effect/toolkit/effect_model.h"

namespace {

constexpr int kFrames = 180;  // 3 s

// Arg 1 also writes the particles' vertices and draws the tubes (layer 5)
// every frame.
void BM_PentagramPillarsWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("pentagram");
    if (!StartEffectScene(state, folder, {0, 20, -60}, {"magic_00", "effect09", "ball_02"})) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t peakModels = 0;
    std::size_t peakPillars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        const float at[3] = {0, 0, 0};
        SpawnPentagramPillars(at, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            clock.Frame({5});
            state.PauseTiming();
            peakModels = std::max(peakModels, LiveEffects<CEffectModel>());
            peakPillars = std::max(peakPillars, LiveEffects<efEffect::CUpper>());
            state.ResumeTiming();
        }
    }
    clock.Report(state);
    state.counters["peak_models_alive"] = double(peakModels);
    state.counters["peak_pillars_alive"] = double(peakPillars);
    EndEffectScene();
}
BENCHMARK(BM_PentagramPillarsWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
