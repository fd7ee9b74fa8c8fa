// The weapon skill effects' frame costs on the recording device: ten
// upper-cut pillars started at once and run at 60 frames a second until
// their tubes and streaks are gone (0.65 s), update alone and with the
// vertex writing and model draws of their layer.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/hits/upper_pillar.h"

namespace {

// The camera 40 units in front of the origin, and the pillars' pictures.
bool StartWeaponSkillScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40}, {"effect09", "ball_02"});
}

// Ten CUpper of size 3 in a row, rainbow ones among them, and 39 frames;
// Arg 1 also draws layer 5 every frame. Times are per frame.
void BM_TenUpperPillars(benchmark::State& state) {
    RecordingDeviceFolder folder("upper_pillars");
    if (!StartWeaponSkillScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        for (int i = 0; i < 10; ++i) {
            const float at[3] = {float(i - 5) * 4, 0, 0};
            new efEffect::CUpper(at, 3.0f, i % 2 == 0 ? 0xc8000000 : 0xc8c85032, 1.0f, false, 5);
        }
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 39; ++frame) clock.Frame({5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_TenUpperPillars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
