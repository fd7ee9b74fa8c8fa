// The heavy hits' costs on the recording device: an ice needle row of five
// needles run at 60 frames a second through its whole life (update alone
// and with the vertex writing of its layers), one big blast hit's spawning
// frame, and a machine-gun shot driven by its owner until it ends.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/hits/shear_hit.h"
#include "effect/ice_wind_stone/ice_needle_row.h"

namespace {

constexpr double kFrame = 1.0 / 60;

bool StartHitScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"ice_00", "ice_01", "cross_00", "wind_00", "ball_02", "ball_03",
                             "ball_05", "circle_04", "circle_11", "circle_18", "hit1", "shine_00",
                             "explo_00", "explo_16", "effect06", "spark_ball"});
}

// Effect 190 at scale 25: five needles, 0.7 s of needles and shatters
// (42 frames). Arg 1 also writes the vertices of layers 2, 5 and 16.
void BM_IceNeedleRowLife(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_ice_needle_row");
    if (!StartHitScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        StartEffect(190, at, 25);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 42; ++frame) clock.Frame({2, 5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_IceNeedleRowLife)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One big blast (effect 386) at scale 2: its sparks, sprites, puffs, rays
// and rings made in one call.
void BM_BigBlastHitSpawn(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_blast_hit");
    if (!StartHitScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    std::size_t particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnBlastHit(at, true, 2);
        state.PauseTiming();
        particles = LiveParticles();
        state.ResumeTiming();
    }
    state.counters["particles_made"] = double(particles);
    EndEffectScene();
}
BENCHMARK(BM_BigBlastHitSpawn)->Unit(benchmark::kMicrosecond);

// Effect 209 handed to its owner, which advances it at 60 frames a second
// with the list until it ends and then deletes it.
void BM_MachineGunShotOwned(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_machine_gun");
    if (!StartHitScene(state, folder)) return;
    EffectRequest request;
    request.id = 209;
    request.scale = 1;
    request.angles[0] = 1;
    request.value = std::bit_cast<std::uint32_t>(8.0f);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        std::unique_ptr<CEffect> shot(CreateEffectById(request));
        while (shot) {
            shot->time += kFrame;
            if (!shot->Update(kFrame)) shot.reset();
            UpdateAllEffects(kFrame);
        }
    }
    EndEffectScene();
}
BENCHMARK(BM_MachineGunShotOwned)->Unit(benchmark::kMicrosecond);

}  // namespace
