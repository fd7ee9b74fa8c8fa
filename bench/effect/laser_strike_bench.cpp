// The laser's and the falling strike's frame costs on the recording
// device: a 2 s laser at 60 frames a second (a muzzle ring and a flame tube
// every 0.05 s), update alone and with the vertex writing of its layer;
// and the falling strike's frames while it holds still against those
// while its model fades (every vertex's alpha rewritten each frame).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/wixle_strike.h"
#include "effect/thunder_shots/laser.h"
#include "effect/toolkit/effect_model.h"
#include "tools/x_file_models.h"

namespace {

constexpr double kFrame = 1.0 / 60;

bool StartLaserScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 10, -60},
                            {"beam_02", "circle_02", "effect09", "ball_02", "ball_03", "effect06",
                             "smoke", "circle_11", "effect01"});
}

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// A laser of the dispatcher's length and duration, all 120 frames; Arg 1
// also writes the vertices of layer 5. Times are per frame.
void BM_LaserTwoSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("laser");
    if (!StartLaserScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    std::size_t peakTubes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CLaser(at, 1.5707964f, 200, 1, 2.0);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 120; ++frame) {
            clock.Frame({5});
            if (frame == 60) {
                state.PauseTiming();
                peakTubes = Models();
                state.ResumeTiming();
            }
        }
    }
    clock.Report(state);
    state.counters["live_tubes_at_1s"] = double(peakTubes);
    EndEffectScene();
}
BENCHMARK(BM_LaserTwoSeconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nine frames of the falling strike: Arg 0 from 0.85 s, where the model
// only takes its world matrix; Arg 1 from 1.0 s, where it also fades.
// Times are per frame.
void BM_WixleStrikeFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("wixle_strike");
    if (!StartLaserScene(state, folder)) return;
    const std::filesystem::path meshes = folder.folder() / "mesh" / "effect";
    std::filesystem::create_directories(meshes);
    std::ofstream(meshes / "obj033.x", std::ios::binary) << tools::FallingWeightModelX();
    const float at[3] = {0, 0, 0};
    const double start = state.range(0) != 0 ? 1.0 : 0.85;
    constexpr int kFrames = 9;
    efEffect::CWixleStrike* strike = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        strike = new efEffect::CWixleStrike(at, 7, 1, 0);
        UpdateAllEffects(0);
        strike->time = start;
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) UpdateAllEffects(kFrame);
    }
    state.counters["model_loaded"] = strike != nullptr && strike->model.fieldMap ? 1 : 0;
    state.counters["us_per_frame"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    EndEffectScene();
}
BENCHMARK(BM_WixleStrikeFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
