// Ten big explosions started in one frame on the recording device: the
// frame that builds their 90 meshes (six domes and three bands each) and
// ten ground waves, and the frames of their whole course at 60 frames a
// second, update and the draw passes 2 and 5 their meshes and particles lie
// in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/big_explosion.h"
#include "effect/toolkit/effect_model.h"

namespace {

constexpr int kExplosions = 10;

// The explosions' pictures, the camera 60 units in front of the row.
bool StartExplosionScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 10, -60},
        {"effect06", "effect09", "circle_11", "circle_18", "ball_03", "wind_00"});
}

std::size_t Models() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects)
        count += dynamic_cast<const CEffectModel*>(effect) != nullptr;
    return count;
}

// Ten orange explosions (effect 264) in a row, 6 units apart.
void StartTen() {
    for (int i = 0; i < kExplosions; ++i) {
        const float at[3] = {6.0f * float(i) - 27, 0, 0};
        StartEffectAt(264, at);
    }
}

// The first frame after the ten requests: each explosion builds its domes,
// ring, bands and wave. The time is that one frame's.
void BM_TenExplosionsBuildFrame(benchmark::State& state) {
    RecordingDeviceFolder folder("explosion_build");
    if (!StartExplosionScene(state, folder)) return;
    std::size_t meshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartTen();
        state.ResumeTiming();
        UpdateAllEffects(0);
        state.PauseTiming();
        meshes = Models();
        state.ResumeTiming();
    }
    state.counters["meshes_per_frame"] = double(meshes);
    state.SetItemsProcessed(state.iterations() * std::int64_t(meshes));
    EndEffectScene();
}
BENCHMARK(BM_TenExplosionsBuildFrame)->Unit(benchmark::kMicrosecond);

// The ten explosions' 1.8 s at 60 frames a second, from the requests until
// the last swirl is gone; Arg 1 also draws passes 2 and 5 every frame.
// Times are per frame.
void BM_TenExplosionsCourse(benchmark::State& state) {
    RecordingDeviceFolder folder("explosion_course");
    if (!StartExplosionScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    std::size_t meshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartTen();
        state.ResumeTiming();
        for (int frame = 0; frame < 108; ++frame) {
            clock.Frame({2, 5});
            if (frame == 45) {  // 0.75 s: every swirl made, every mesh alive
                state.PauseTiming();
                meshes = Models();
                state.ResumeTiming();
            }
        }
    }
    clock.Report(state);
    state.counters["live_meshes_at_0_75s"] = double(meshes);
    EndEffectScene();
}
BENCHMARK(BM_TenExplosionsCourse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
