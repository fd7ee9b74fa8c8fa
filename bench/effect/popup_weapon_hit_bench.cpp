// Frames of a busy battle exchange on the recording device: 20 pop-up
// numbers (three digits, every fifth critical), 10 heavy weapon hits and 5
// burning patches started together and run for 2 s at 60 frames a second.
// Per frame: the update, the drawing of every pass (vertex writing and
// draw calls), the live particles and the draw calls.
#include <benchmark/benchmark.h>

#include <cfloat>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_camera.h"
#include "effect/fire/fire_and_smoke.h"
#include "effect/hits/weapon_hits.h"
#include "effect/toolkit/popup.h"

namespace {

constexpr int kFrames = 120;

void StartExchange() {
    for (int i = 0; i < 20; ++i) {
        const float at[3] = {float(i % 5) * 4 - 8, 6, float(i / 5) * 4 - 6};
        new efEffect::CPopup(at, 100 + 37 * i, i % 5, i % 5 == 0 ? 1 : 0);
    }
    for (int i = 0; i < 10; ++i) {
        const float at[3] = {float(i) * 2 - 9, 3, 0};
        SpawnWeaponHit(at, true, 2, FLT_MAX, FLT_MAX, 3.0f, 4, true, 4, 0.05 * i);
    }
    for (int i = 0; i < 5; ++i) {
        const float at[3] = {float(i) * 4 - 8, 0, 6};
        new efEffect::CFire(at, 2, 2, 0.3f, 6, 13, 0xa0c85032, 0xc8f0321f, 0, 0.035, 1.4);
    }
}

void BM_PopupsWeaponHitsAndFiresTwoSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("popup_weapon_hits");
    if (!StartEffectScene(
            state, folder, {0, 10, -40},
            {"bt_number", "spark_ball", "hit1", "hit2", "circle_11", "circle_04", "effect06",
             "thunder_04", "smoke_00", "ball_03", "circle_18", "effect09", "smoke"}))
        return;
    effect_frame_clock_t clock(folder, /*draw=*/true);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        UpdateEffectCamera();
        StartExchange();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) clock.FrameThroughLayer(8);
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_PopupsWeaponHitsAndFiresTwoSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
