// The great spells' frame costs on the recording device, each over its whole
// life at 60 frames a second (times per frame): the world end of the
// dispatcher's size on its doubled clock (3.25 s), the iceberg of the
// dispatcher's scale 1 with its model (6.8 s: the rise, the frost, the burst
// and its spray), and the blue galaxy ball of 3 s to the last strike's
// thunder ball (4.0 s). Arg 1 also writes the vertices of the spell's
// particle layers.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/effect/effect_bench_scene.h"
#include "effect/ice_wind_stone/iceberg.h"
#include "effect/spells/galaxy_ball.h"
#include "effect/spells/world_end.h"
#include "tools/x_file_models.h"

namespace {

bool StartSpellScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 20, -90},
                            {"ball_02", "ball_03", "ball_05", "circle_02", "circle_11", "circle_17",
                             "ring00", "effect06", "galaxy01", "thunder_00", "thunder_04", "ice_04",
                             "ice_05", "cross_01", "spark_ball"});
}

// Runs `frames` frames of the spell `start` builds; the busiest frame's
// live particles and the effects left at the end are reported.
template <typename Start>
void RunSpell(benchmark::State& state, RecordingDeviceFolder& folder, int frames,
              std::initializer_list<std::int32_t> layers, const Start& start) {
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t effects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        start();
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame) clock.Frame(layers);
        state.PauseTiming();
        effects = 0;
        for (const CEffect* effect : g_effects) effects += effect != nullptr;
        state.ResumeTiming();
    }
    clock.Report(state);
    state.counters["effects_left"] = double(effects);
    EndEffectScene();
}

void BM_WorldEndWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("world_end");
    if (!StartSpellScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    RunSpell(state, folder, 195, {2, 16},
             [&] { new efEffect::CWorldEnd(at, 1.5f, 0x00a0d2f0, 0x00ffffff); });
}
BENCHMARK(BM_WorldEndWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IcebergWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("iceberg");
    if (!StartSpellScene(state, folder)) return;
    const std::filesystem::path meshes = folder.folder() / "mesh" / "effect";
    std::filesystem::create_directories(meshes);
    std::ofstream(meshes / "ice04.x", std::ios::binary) << tools::IcebergModelX();
    const float at[3] = {0, 0, 0};
    const float scale[3] = {0.7f, 0.25f, 0.7f};
    RunSpell(state, folder, 408, {5, 16}, [&] { new efEffect::CIceberg(at, scale, 0.35f); });
}
BENCHMARK(BM_IcebergWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GalaxyBallWholeSpell(benchmark::State& state) {
    RecordingDeviceFolder folder("galaxy_ball");
    if (!StartSpellScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    RunSpell(state, folder, 240, {2, 5, 16}, [&] { SpawnGalaxyBall(at, 1, 1.0f, 3.0); });
}
BENCHMARK(BM_GalaxyBallWholeSpell)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
