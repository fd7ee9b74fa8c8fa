// The heavy blows' costs on the recording device: a directed impact's whole
// life (its cone meshes and tube flashes) at 60 frames a second, update alone
// and with the vertex writing of its layers; the call of the down-hit rings
// (seventeen fire bursts and ring bursts, the smash and its 24 balls); and a
// strike's flash-line burst call.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/down_hits.h"
#include "effect/hits/streak_skill.h"

namespace {

bool StartBlowScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 10, -60},
        {"effect01", "effect06", "circle_04", "circle_11", "circle_30", "ball_02", "ball_03",
         "hit1", "hit2", "spark_ball", "explo_00", "shine_00", "thunder_04"});
}

// CDirImpact at size 15 (as its effect number makes it) for 0.4 s: eight
// cones and four flashes. Times are per frame.
void BM_DirImpactLife(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_dir_impact");
    if (!StartBlowScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0}, along[3] = {0, 0, 1};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CDirImpact(at, along, 15);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 24; ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_DirImpactLife)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One call of the rings about a smash of size 6 (a big one with streaks).
void BM_DownHitRingsCall(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_down_rings");
    if (!StartBlowScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    std::size_t particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnDownHitRings(at, 12);
        state.PauseTiming();
        particles = LiveParticles();
        state.ResumeTiming();
    }
    state.counters["particles_per_call"] = double(particles);
    EndEffectScene();
}
BENCHMARK(BM_DownHitRingsCall)->Unit(benchmark::kMicrosecond);

// One call of the yellow spark strike: streaks, rings, the heavy weapon hit,
// the glitter shell and the flash lines.
void BM_StreakSparkStrikeCall(benchmark::State& state) {
    RecordingDeviceFolder folder("heavy_streak_strike");
    if (!StartBlowScene(state, folder)) return;
    const float at[3] = {0, 0, 0};
    std::size_t particles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        SpawnStreakSparkStrike(at, 12, true);
        state.PauseTiming();
        particles = LiveParticles();
        state.ResumeTiming();
    }
    state.counters["particles_per_call"] = double(particles);
    EndEffectScene();
}
BENCHMARK(BM_StreakSparkStrikeCall)->Unit(benchmark::kMicrosecond);

}  // namespace
