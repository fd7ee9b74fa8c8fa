// The ball bursts' and bursting rocks' frame costs on the recording device:
// a ball-burst grid of radius 3 (25 bursts, 275 particles) run for its whole
// second at 60 frames a second, update alone and with the vertex writing of
// its layer; and a field of 25 rocks (their meshes drawn by the rocks
// themselves in pass 0) over their 2.5 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/ball_bursts.h"
#include "effect/ice_wind_stone/crush.h"
#include "tools/x_file_models.h"

namespace {

// The camera 40 units in front of the origin, and the pictures the bursts
// and rocks load.
bool StartCrushScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 10, -40},
        {"ball_02", "ball_05", "circle_02", "circle_04", "circle_11", "circle_18", "effect09"});
}

// SpawnBallBurstGrid n = 4 and 60 frames; Arg 1 also writes the particles'
// vertices (the pass of layer 5) every frame. Times are per frame.
void BM_BallBurstGridOneSecond(benchmark::State& state) {
    RecordingDeviceFolder folder("crush_grid");
    if (!StartCrushScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnBallBurstGrid(at, 4, 10, 0);
        peak = std::max(peak, LiveParticles());
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) clock.Frame({5});
    }
    clock.Report(state);
    state.counters["particles_at_start"] = double(peak);
    EndEffectScene();
}
BENCHMARK(BM_BallBurstGridOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// SpawnCrushField at size 12 over 150 frames with every pass drawn: the 25
// rocks share one model, placed, animated and rendered by each rock.
void BM_CrushFieldWholeLife(benchmark::State& state) {
    RecordingDeviceFolder folder("crush_field");
    if (!StartCrushScene(state, folder)) return;
    {
        const std::filesystem::path meshes = folder.folder() / "mesh" / "obj";
        std::filesystem::create_directories(meshes);
        std::ofstream(meshes / "crush_break.x", std::ios::binary) << tools::CrushBreakModelX();
    }
    effect_frame_clock_t clock(folder, true);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnCrushField(at, 12);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 150; ++frame) clock.Frame({0, 5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_CrushFieldWholeLife)->Unit(benchmark::kMillisecond);

}  // namespace
