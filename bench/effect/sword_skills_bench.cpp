// The sword skills' frame costs on the recording device: the spiral skill
// (400 smoke puffs a second, a spinning attack and ground waves) and the
// great pillar (its radiating lightning and sparks) run for a second at 60
// frames a second, update alone and with the vertex writing of their
// layers. Times are per frame.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/sword_skills.h"
#include "effect/hits/sword_spiral.h"

namespace {

bool StartSwordScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"smoke_00", "circle_11", "circle_04", "circle_19", "ball_02",
                             "beam_00", "effect09", "effect06", "thunder_00", "thunder_04"});
}

template <void (*Start)()>
void RunSecond(benchmark::State& state, const char* name) {
    RecordingDeviceFolder folder(name);
    if (!StartSwordScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        Start();
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 60; ++frame) clock.Frame({5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}

constexpr float kAt[3] = {0, 0, 0};

void StartSpiral() {
    SpawnSwordSkill05(kAt, 4);
}

void StartGreatPillar() {
    new efEffect::CGreatPillar(kAt, 6);
}

void BM_SwordSkill05OneSecond(benchmark::State& state) {
    RunSecond<StartSpiral>(state, "sword_spiral");
}
BENCHMARK(BM_SwordSkill05OneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GreatPillarOneSecond(benchmark::State& state) {
    RunSecond<StartGreatPillar>(state, "great_pillar");
}
BENCHMARK(BM_GreatPillarOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
