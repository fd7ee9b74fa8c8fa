// What a battle shows first, on the recording device: ten strong healings,
// ten heavy weapon hits, ten glowing arrows of 2 s and twenty pop-up numbers
// started together and run for 2 s at 60 frames a second: the update's and
// the drawing's time per frame, the live particles and the draw calls of
// every layer's pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/effect/effect_bench_scene.h"
#include "effect/healing/healing.h"
#include "effect/thunder_shots/projectile.h"
#include "effect/thunder_shots/shot_impacts.h"
#include "effect/toolkit/popup.h"
#include "tools/x_file_models.h"

namespace {

constexpr int kFrames = 120;

// The camera 60 units in front of the origin, the sample arrow, and every
// picture the four families load.
bool StartBattleScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    const std::filesystem::path meshes = folder.folder() / "mesh" / "obj";
    std::filesystem::create_directories(meshes);
    std::ofstream(meshes / "arrow01.x", std::ios::binary) << tools::ArrowModelX();
    return StartEffectScene(state, folder, {0, 10, -60},
                            {"cross_00",   "cross_01",  "circle_01",  "circle_02", "circle_04",
                             "circle_11",  "circle_18", "circle_30",  "ball_02",   "ball_03",
                             "ball_05",    "explo_00",  "hit1",       "hit2",      "shine_00",
                             "smoke",      "smoke_00",  "spark_ball", "effect06",  "effect09",
                             "thunder_04", "ice_01",    "bt_number",  "bt_miss",   "B_lvup"});
}

void StartBattleEffects() {
    for (int i = 0; i < 10; ++i) {
        const float x = float(i - 5) * 6;
        const float unit[3] = {x, 0, 0};
        new efEffect::CHealing(unit, 1, 2, 1, 0xc86464c8, 6, 3.6f);
        const float struck[3] = {x, 0, 10};
        SpawnWeaponHit(struck, /*heavy=*/true, 1, /*angle=*/30, /*facing=*/1, /*spread=*/3,
                       /*extra=*/2, /*rings=*/true, /*kind=*/4, /*delay=*/0);
        const float from[3] = {x, 2, -20}, to[3] = {x, 2, 20};
        efEffect::CProjectile::CreateBetween(from, to, 1, 2.0);
    }
    for (int i = 0; i < 20; ++i) {
        const float over[3] = {float(i - 10) * 3, 8, 0};
        new efEffect::CPopup(over, 100 + 37 * i, i % 5, std::uint8_t(i % 4 == 0));
    }
}

void BM_FirstBattleEffectsTwoSeconds(benchmark::State& state) {
    RecordingDeviceFolder folder("first_battle");
    if (!StartBattleScene(state, folder)) return;
    effect_frame_clock_t clock(folder, /*draw=*/true);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartBattleEffects();
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) clock.FrameThroughLayer(16);
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_FirstBattleEffectsTwoSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
