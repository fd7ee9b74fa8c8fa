// The ring hits' and thrust hits' frame costs on the recording device: ten of
// each started in one frame and run to their end at 60 frames a second,
// update alone and with the vertex writing of their layers. A thrust hit
// builds its cone, ring and flash meshes as its ticks come; a ring hit builds
// its two rings at once and then adds streaks.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/toolkit/effect_model.h"

namespace {

// The camera 40 units in front of the origin, and the pictures the hits load.
bool StartHitScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"effect01", "effect06", "effect09", "wind_00", "ball_02", "explo_00",
                             "circle_11", "spark_ball", "ice_01"});
}

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// Ten effects of number `id` in one frame, spread along x, then `frames`
// frames; Arg 1 also writes the vertices of layers 5 and 16 each frame.
void RunTen(benchmark::State& state, std::int32_t id, int frames, const char* folder_name) {
    RecordingDeviceFolder folder(folder_name);
    if (!StartHitScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t peakModels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        for (int i = 0; i < 10; ++i) {
            EffectRequest r;
            r.id = id;
            r.position = {float(i - 5) * 4, 0, 0};
            r.angles = {1, 0, 0};
            r.scale = 1;
            CreateEffectById(r);
        }
        UpdateAllEffects(0);
        for (int frame = 0; frame < frames; ++frame) {
            clock.Frame({5, 16});
            peakModels = std::max(peakModels, Models());
        }
    }
    clock.Report(state);
    state.counters["peak_meshes"] = double(peakModels);
    EndEffectScene();
}

// Effect 575: thrust hits along a bearing, 0.35 s (21 frames).
void BM_TenThrustHits(benchmark::State& state) {
    RunTen(state, 575, 21, "thrust_hits");
}
BENCHMARK(BM_TenThrustHits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Effect 546: ring hits of size 15, until their rings end at 0.6 s (36
// frames).
void BM_TenRingHits(benchmark::State& state) {
    RunTen(state, 546, 36, "ring_hits");
}
BENCHMARK(BM_TenRingHits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
