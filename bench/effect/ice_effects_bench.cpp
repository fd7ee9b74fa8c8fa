// The ice and storm effects' frame costs on the recording device: four
// blizzards (about 2,000 particles a second) run for 3 s at 60 frames a
// second, update alone and with the vertex writing of their layers; the ice
// line's frame that builds all 72 spike meshes and 288 swirls; and a
// glaciation's frames over its spike burst.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/effect/effect_bench_scene.h"
#include "effect/ice_wind_stone/blizzard.h"
#include "effect/ice_wind_stone/glaciation.h"
#include "effect/ice_wind_stone/ice_line.h"
#include "effect/toolkit/effect_model.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// The camera 40 units in front of the origin, and the ice effects' pictures.
bool StartIceScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"ice_00", "ice_01", "cross_00", "cross_01", "wind_00", "ball_02",
                             "circle_01", "circle_11", "spark_ball"});
}

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// SpawnBlizzard2 and 180 frames; Arg 1 also writes the particles' vertices
// (the passes of layers 5 and 16) every frame. Times are per frame.
void BM_Blizzard2ThreeSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("ice_blizzard");
    if (!StartIceScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnBlizzard2(at, 1);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 180; ++frame) clock.Frame({5, 16});
        peak = std::max(peak, LiveParticles());
    }
    clock.Report(state);
    state.counters["live_particles_at_3s"] = double(peak);
    EndEffectScene();
}
BENCHMARK(BM_Blizzard2ThreeSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One CIce frame of 0.06 s: all six steps, 72 spike meshes and 288 swirls.
void BM_IceLineBuildFrame(benchmark::State& state) {
    RecordingDeviceFolder folder("ice_line");
    if (!StartIceScene(state, folder)) return;
    const float at[3] = {0, 0, 0}, along[3] = {0, 0, 1};
    std::size_t meshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CIce(at, along, 0.75f, 6.5f);
        UpdateAllEffects(0);
        state.ResumeTiming();
        UpdateAllEffects(0.06);
        state.PauseTiming();
        meshes = Models();
        state.ResumeTiming();
    }
    state.counters["meshes_per_frame"] = double(meshes);
    state.SetItemsProcessed(state.iterations() * std::int64_t(meshes));
    EndEffectScene();
}
BENCHMARK(BM_IceLineBuildFrame)->Unit(benchmark::kMicrosecond);

// A glaciation's first 0.3 s at 60 frames a second: its 25 spikes come one
// or two a frame; the time is per frame.
void BM_GlaciationBurstFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("ice_glaciation");
    if (!StartIceScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    std::size_t meshes = 0;
    constexpr int kFrames = 18;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CGlaciation(at, 1, 1.3, 0);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) UpdateAllEffects(kFrame);
        state.PauseTiming();
        meshes = Models();
        state.ResumeTiming();
    }
    state.counters["meshes_per_frame"] = double(meshes) / kFrames;
    state.counters["us_per_frame"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    EndEffectScene();
}
BENCHMARK(BM_GlaciationBurstFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
