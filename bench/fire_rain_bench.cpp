// The fire rain's frame costs on the recording device: the whole spell
// (about 107 streaks with after-images, 24 fire hits with explosion sheets)
// runs for 3.2 s at 60 frames a second, update alone and with the vertex
// writing of its layers. Times are per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/recording_device_folder.h"
#include "effect/effect_camera.h"
#include "effect/effect_list.h"
#include "effect/effect_pass.h"
#include "effect/fire_rain.h"
#include "effect/vertex_mgr.h"
#include "tools/png_encoder.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 192;  // 3.2 s

// Arg 1 also writes the particles' vertices (the passes of layers 2, 5 and
// 16) every frame.
void BM_FireRainWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("fire_rain");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    PrepareEffectScene(folder, {0, 20, -60},
                       {"smoke", "explo_16", "explo_00", "ball_02", "ball_05", "circle_02",
                        "circle_10", "stone_01"});
    const bool draw = state.range(0) != 0;
    gpu::Device* device = d3d_app->device;
    std::size_t peak = 0;
    std::int32_t hits = 0;
    double updateSeconds = 0, drawSeconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        auto* rain = new efEffect::CSpecialFire({0, 0, 0}, 1, -0.4712389f);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            if (frame == kFrames - 2) hits = rain->count;
            UpdateAllEffects(kFrame);
            const auto updated = std::chrono::steady_clock::now();
            if (draw) {
                device->BeginScene();
                for (const std::int32_t layer : {2, 5, 16}) DrawEffectPass(layer, 0xFFFFFFFFu);
                device->EndScene();
                folder.backend().ClearRecords();
            }
            updateSeconds += std::chrono::duration<double>(updated - start).count();
            drawSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - updated).count();
            peak = std::max(peak, LiveParticles());
        }
        frames += kFrames;
    }
    state.counters["update_us_per_frame"] = updateSeconds / double(frames) * 1e6;
    if (draw) state.counters["vertex_write_us_per_frame"] = drawSeconds / double(frames) * 1e6;
    state.counters["peak_live_particles"] = double(peak);
    state.counters["fire_hits"] = double(hits);
    state.SetLabel(draw ? "update and vertex writing" : "update");
    reset_effect_list_for_testing();
    EffectCamera() = {};
}
BENCHMARK(BM_FireRainWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
