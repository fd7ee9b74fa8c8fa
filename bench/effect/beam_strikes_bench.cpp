// The beam strikes' frame costs on the recording device: thirty strikes (a
// ground glow, two beam heads with their trails and sparks, and a big
// explosion each, 0.075 s apart) run for 4 s at 60 frames a second, until
// the last explosion and trail have finished, update alone and with the
// vertex writing of layer 5. Times are per frame.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/fire/fire_spiral.h"
#include "effect/thunder_shots/beam_head.h"
#include "effect/toolkit/effect_model.h"
#include "effect/toolkit/lightning.h"

namespace {

constexpr int kFrames = 240;  // 4 s

// Arg 1 also writes the particles' vertices (layer 5) every frame.
void BM_BeamHeadStrikes(benchmark::State& state) {
    RecordingDeviceFolder folder("beam_strikes");
    if (!StartEffectScene(state, folder, {0, 30, -60},
                          {"ball_05", "beam_00", "par01", "ball_02", "ball_03", "circle_11",
                           "circle_18", "effect06", "effect09", "wind_00"}))
        return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t peakModels = 0, peakHeads = 0, peakBeams = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        const float at[3] = {0, 0, 0};
        SpawnBeamHeadStrikes(at, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            clock.Frame({5});
            state.PauseTiming();
            peakModels = std::max(peakModels, LiveEffects<CEffectModel>());
            peakHeads = std::max(peakHeads, LiveEffects<efEffect::CBeamHead>());
            peakBeams = std::max(peakBeams, LiveEffects<CEffectBeam>());
            state.ResumeTiming();
        }
    }
    clock.Report(state);
    state.counters["peak_models_alive"] = double(peakModels);
    state.counters["peak_heads_alive"] = double(peakHeads);
    state.counters["peak_beams_alive"] = double(peakBeams);
    EndEffectScene();
}
BENCHMARK(BM_BeamHeadStrikes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
