// The resonance's frame costs on the recording device: its whole life at 60
// frames a second (a wave every 0.09 s, each a floor ring and a tube mesh),
// and one long frame that builds all seven waves at once.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/resonance.h"
#include "effect/toolkit/effect_model.h"

namespace {

constexpr float kAt[3] = {0, 0, 0};

bool StartResonanceScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40}, {"circle_18", "effect01"});
}

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// 40 frames of 1/60 s from the first update: all seven waves; the time is
// per frame.
void BM_ResonanceLife(benchmark::State& state) {
    RecordingDeviceFolder folder("resonance_life");
    if (!StartResonanceScene(state, folder)) return;
    constexpr int kFrames = 40;
    std::size_t models = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CResonance(kAt, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) UpdateAllEffects(1.0 / 60);
        state.PauseTiming();
        models = Models();
        state.ResumeTiming();
    }
    state.counters["tubes_alive_at_end"] = double(models);
    state.counters["us_per_frame"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    EndEffectScene();
}
BENCHMARK(BM_ResonanceLife)->Unit(benchmark::kMicrosecond);

// One 0.7 s frame: seven rings and seven tube meshes built in one update.
void BM_ResonanceLongFrame(benchmark::State& state) {
    RecordingDeviceFolder folder("resonance_long_frame");
    if (!StartResonanceScene(state, folder)) return;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CResonance(kAt, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        UpdateAllEffects(0.7);
    }
    state.SetItemsProcessed(state.iterations() * 7);
    EndEffectScene();
}
BENCHMARK(BM_ResonanceLongFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
