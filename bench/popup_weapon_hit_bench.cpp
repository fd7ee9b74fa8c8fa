// Frames of a busy battle exchange on the recording device: 20 pop-up
// numbers (three digits, every fifth critical), 10 heavy weapon hits and 5
// burning patches started together and run for 2 s at 60 frames a second.
// Per frame: the update, the drawing of every pass (vertex writing and
// draw calls), the live particles and the draw calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <chrono>

#include "bench/effect_bench_scene.h"
#include "bench/recording_device_folder.h"
#include "effect/effect_camera.h"
#include "effect/effect_list.h"
#include "effect/effect_pass.h"
#include "effect/fire_and_smoke.h"
#include "effect/popup.h"
#include "effect/weapon_hits.h"

namespace {

// Times effect updating and drawing separately with a steady clock, inside the benchmark's own
// timing. Each iteration resets the effect list, starts the same exchange and steps it frame by
// frame. Totals run across iterations and become per-frame averages at the end, while the particle
// count is kept as a peak. The effect list and camera are shared program state, so both are reset
// on the way out.
constexpr double kFrame = 1.0 / 60;
constexpr int kFrames = 120;

void StartExchange() {
    for (int i = 0; i < 20; ++i) {
        // Five columns by four rows: i = 7 gives x = 2 * 4 - 8 = 0 and z = 1 * 4 - 6 = -2.
        const float at[3] = {float(i % 5) * 4 - 8, 6, float(i / 5) * 4 - 6};
        // The value stays at three digits up to the last one, 100 + 37 * 19 = 803. The pointer is
        // not kept; later steps reach the effects through the list-wide calls.
        new efEffect::CPopup(at, 100 + 37 * i, i % 5, i % 5 == 0 ? 1 : 0);
    }
    for (int i = 0; i < 10; ++i) {
        const float at[3] = {float(i) * 2 - 9, 3, 0};
        // The last argument steps from 0 to 0.45 over the ten hits.
        SpawnWeaponHit(at, true, 2, FLT_MAX, FLT_MAX, 3.0f, 4, true, 4, 0.05 * i);
    }
    for (int i = 0; i < 5; ++i) {
        const float at[3] = {float(i) * 4 - 8, 0, 6};
        new efEffect::CFire(at, 2, 2, 0.3f, 6, 13, 0xa0c85032, 0xc8f0321f, 0, 0.035, 1.4);
    }
}

void BM_PopupsWeaponHitsAndFiresTwoSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("popup_weapon_hits");
    if (!folder.started()) {
        state.SkipWithError("no device");
        return;
    }
    PrepareEffectScene(
        folder, {0, 10, -40},
        {"bt_number", "spark_ball", "hit1", "hit2", "circle_11", "circle_04", "effect06",
         "thunder_04", "smoke_00", "ball_03", "circle_18", "effect09", "smoke"});
    gpu::Device* device = d3d_app->device;
    double updateSeconds = 0, drawSeconds = 0;
    std::size_t peakParticles = 0, drawCalls = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Set-up is kept out of the reported time.
        state.PauseTiming();
        reset_effect_list_for_testing();
        UpdateEffectCamera();
        StartExchange();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = std::chrono::steady_clock::now();
            UpdateAllEffects(kFrame);
            const auto updated = std::chrono::steady_clock::now();
            device->BeginScene();
            for (std::int32_t pass = 0; pass <= 8; ++pass) DrawEffectPass(pass, 0xFFFFFFFFu);
            device->EndScene();
            const auto drawn = std::chrono::steady_clock::now();
            updateSeconds += std::chrono::duration<double>(updated - start).count();
            drawSeconds += std::chrono::duration<double>(drawn - updated).count();
            // Records are cleared after counting, otherwise each frame would count the earlier
            // frames' draws again. This falls outside both clock intervals.
            drawCalls += folder.backend().draws().size();
            folder.backend().ClearRecords();
            peakParticles = std::max(peakParticles, LiveParticles());
        }
        frames += kFrames;
    }
    // Seconds to microseconds per frame: 0.006 s over 120 frames gives 50.
    state.counters["update_us_per_frame"] = updateSeconds / double(frames) * 1e6;
    state.counters["draw_us_per_frame"] = drawSeconds / double(frames) * 1e6;
    state.counters["draw_calls_per_frame"] = double(drawCalls) / double(frames);
    state.counters["peak_live_particles"] = double(peakParticles);
    reset_effect_list_for_testing();
    EffectCamera() = {};
}
BENCHMARK(BM_PopupsWeaponHitsAndFiresTwoSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
