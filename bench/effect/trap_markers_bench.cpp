// Held floor markers' frame costs on the recording device: twelve circle
// traps and a burning ground fire, kept by their holder, run for 10 s at 60
// frames a second, update alone and with the vertex writing of their layers;
// and the point cure and the critical hit from start to end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/ground_fire.h"
#include "effect/healing/point_cure.h"
#include "effect/hits/critical_hit.h"
#include "effect/marks/trap_markers.h"

namespace {

constexpr double kFrame = 1.0 / 60;

bool StartTrapScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 0, -40},
        {"ball_02", "ball_03", "circle_02", "circle_04", "s_ring0", "smoke_00", "recite_0",
         "circle_01", "wind_00", "cross_01", "circle_30", "ball_05"});
}

// Twelve traps on a ring and a flame patch, registered and kept as their
// holder keeps them, for 600 frames; Arg 1 also writes the particles'
// vertices (the passes of layers 2, 5 and 16) every frame. Times are per run.
void BM_TwelveTrapsTenSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("trap_markers");
    if (!StartTrapScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        std::vector<std::unique_ptr<CEffect>> held;
        for (int i = 0; i < 12; ++i) {
            const float at[3] = {float(i % 4) * 6 - 9, 0, float(i / 4) * 6 - 6};
            held.emplace_back(StartEffect(710, at, 2.0f));
        }
        const float fireAt[3] = {0, 0, 0};
        held.emplace_back(StartEffect(282, fireAt, 2.0f));
        for (const auto& effect : held) {
            effect->RegisterEffect(1);
            effect->flags |= CEffect::kKept;
        }
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 600; ++frame) clock.Frame({2, 5, 16});
        state.PauseTiming();
        peak = std::max(peak, LiveParticles());
        for (const auto& effect : held) effect->Unregister();
        held.clear();
        state.ResumeTiming();
    }
    clock.Report(state);
    state.counters["live_particles_at_10s"] = double(peak);
    EndEffectScene();
}
BENCHMARK(BM_TwelveTrapsTenSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A point cure and a critical hit from their start to their end at 60
// frames a second (0.4 s); the time is per run.
void BM_CureAndCriticalHit(benchmark::State& state) {
    RecordingDeviceFolder folder("trap_cure_hit");
    if (!StartTrapScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        new efEffect::CPointCure(at, 2.0f, 0xc8c86496, true, 1.0f);
        new efEffect::CCriticalHit(at, 1.0f, 0x78c83232, 0xa0c83232);
        UpdateAllEffects(0);
        for (int frame = 0; frame < 26; ++frame) UpdateAllEffects(kFrame);
        state.PauseTiming();
        peak = std::max(peak, LiveParticles());
        state.ResumeTiming();
    }
    state.counters["live_particles_at_end"] = double(peak);
    EndEffectScene();
}
BENCHMARK(BM_CureAndCriticalHit)->Unit(benchmark::kMicrosecond);

}  // namespace
