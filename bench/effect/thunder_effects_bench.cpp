// The thunder bombs' frame costs on the recording device: one and two
// bombs at once run their 0.7 s at 60 frames a second (about 140 sparks,
// crawling arcs every 0.02 s and a radial bolt about every 0.02 s each),
// their update, and the vertex writing of their layers (the arcs, bolts and
// shock wave on layer 5, the sparks' batch of layer 5, the bombs on 16).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "bench/effect/effect_bench_scene.h"
#include "bench/support/recording_device_folder.h"
#include "effect/engine/effect_camera.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/effect_pass.h"
#include "effect/thunder_shots/planet_thunder.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 42;  // 0.7 s

std::size_t LiveEffects() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects) count += effect != nullptr;
    return count;
}

// Arg: how many bombs start together. Times are per frame.
void BM_ThunderBombs(benchmark::State& state) {
    RecordingDeviceFolder folder("thunder_bombs");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    PrepareEffectScene(folder, {0, 0, -60}, {"thunder_04", "ball_02", "effect06"});
    const auto bombs = static_cast<int>(state.range(0));
    gpu::Device* device = d3d_app->device;
    const float at[3] = {0, 0, 0};
    std::size_t peakParticles = 0, peakEffects = 0;
    double updateSeconds = 0, drawSeconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        for (int i = 0; i < bombs; ++i) new efEffect::CThunderBomb(at, 2.0f);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            UpdateAllEffects(kFrame);
            const auto updated = std::chrono::steady_clock::now();
            device->BeginScene();
            DrawEffectPass(5, 0xFFFFFFFFu);
            DrawEffectPass(16, 0xFFFFFFFFu);
            device->EndScene();
            const auto drawn = std::chrono::steady_clock::now();
            folder.backend().ClearRecords();
            updateSeconds += std::chrono::duration<double>(updated - start).count();
            drawSeconds += std::chrono::duration<double>(drawn - updated).count();
            state.PauseTiming();
            peakParticles = std::max(peakParticles, LiveParticles());
            peakEffects = std::max(peakEffects, LiveEffects());
            state.ResumeTiming();
        }
        frames += kFrames;
    }
    state.counters["update_us_per_frame"] = updateSeconds / double(frames) * 1e6;
    state.counters["draw_us_per_frame"] = drawSeconds / double(frames) * 1e6;
    state.counters["peak_particles"] = double(peakParticles);
    state.counters["peak_effects"] = double(peakEffects);
    reset_effect_list_for_testing();
    EffectCamera() = {};
}
BENCHMARK(BM_ThunderBombs)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
