// The curse spiral's and the falling petals' costs on the recording device:
// the spiral's one call that makes its 800 smoke puffs and the frames that
// run them; a petal burst throwing 1,000 petals a second for 2 s at 60
// frames a second; and an area healing over its whole life. Frames run the
// update alone, or with the vertex writing of the particles' layers.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/healing/area_healing.h"
#include "effect/spells/poison_cloud.h"
#include "effect/spells/sakura.h"

namespace {

// The camera 40 units in front of the origin, and the pictures these
// effects load.
bool StartHealPoisonScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"smoke_00", "bubble_00", "ball_02", "cross_00", "cross_01",
                             "circle_01", "sakura", "leaf00"});
}

const float kAt[3] = {0, 0, 0};

void BM_CurseSpiralSpawnCall(benchmark::State& state) {
    RecordingDeviceFolder folder("curse_spiral_call");
    if (!StartHealPoisonScene(state, folder)) return;
    EffectCamera().viewDir = {0, 0, 1};
    std::size_t puffs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        EffectCamera().viewDir = {0, 0, 1};
        state.ResumeTiming();
        SpawnCurseSpiral(kAt, 3, 12, 6.283185f, 0.9);
        state.PauseTiming();
        puffs = LiveParticles();
        state.ResumeTiming();
    }
    state.counters["puffs_per_call"] = double(puffs);
    state.SetItemsProcessed(state.iterations() * std::int64_t(puffs));
    EndEffectScene();
}
BENCHMARK(BM_CurseSpiralSpawnCall)->Unit(benchmark::kMicrosecond);

// The spiral's 2.1 s (it closes at 0.9 s, its clouds live 1.2 s more) at
// 60 frames a second; Arg 1 also writes the vertices of layers 2 and 5.
void BM_CurseSpiralFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("curse_spiral_frames");
    if (!StartHealPoisonScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        EffectCamera().viewDir = {0, 0, 1};
        SpawnCurseSpiral(kAt, 3, 12, 6.283185f, 0.9);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 126; ++frame) clock.Frame({2, 5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_CurseSpiralFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 petals a second for 2 s, each living about 2 s: up to about 2,000
// live petals on layer 2.
void BM_SakuraThousandPetalsASecond(benchmark::State& state) {
    RecordingDeviceFolder folder("sakura_petals");
    if (!StartHealPoisonScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnSakura("sakura", kAt, 0.5f, 0xd2ffffff, 10, /*count=*/2000, -5, /*layer=*/2, 2.0, 0);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 120; ++frame) clock.Frame({2});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_SakuraThousandPetalsASecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An area healing of radius 6 through its 0.77 s: 300 sparkles a second,
// then the flash pairs.
void BM_AreaHealingLife(benchmark::State& state) {
    RecordingDeviceFolder folder("area_healing");
    if (!StartHealPoisonScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        SpawnAreaHealing(kAt, 6, 8);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < 48; ++frame) clock.Frame({5});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_AreaHealingLife)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
