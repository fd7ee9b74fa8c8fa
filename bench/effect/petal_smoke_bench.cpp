// The smoke cloud, the ice spike ring, the maple bursts and the maple storm
// on the recording device: the spawning call alone, and their frames at 60
// frames a second with the vertex writing of their layers.
#include <benchmark/benchmark.h>

#include "bench/effect/effect_bench_scene.h"
#include "effect/engine/effect_dispatcher.h"
#include "effect/fire/smoke_cloud.h"
#include "effect/spells/petal_bursts.h"

namespace {

constexpr float kAt[3] = {0, 0, 0};

bool StartPetalScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(state, folder, {0, 0, -40},
                            {"smoke_00", "maple", "sakura", "ice_00", "ball_02", "ball_03",
                             "ball_05", "cross_00", "cross_01", "wind_00", "hit1", "circle_01",
                             "circle_04", "circle_11", "circle_18", "effect06", "effect09"});
}

// One spawning call of a spawner, the list cleared between calls.
template <void (*Spawn)()>
void BM_SpawnCall(benchmark::State& state) {
    RecordingDeviceFolder folder("petal_spawn");
    if (!StartPetalScene(state, folder)) return;
    std::size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        state.ResumeTiming();
        Spawn();
        state.PauseTiming();
        made = LiveParticles();
        state.ResumeTiming();
    }
    state.counters["particles_made"] = double(made);
    EndEffectScene();
}

// `frames` frames of 1/60 s after the call, update with the vertex writing
// of layers 2, 3 and 5; times per frame.
template <void (*Spawn)(), int frames>
void BM_Frames(benchmark::State& state) {
    RecordingDeviceFolder folder("petal_frames");
    if (!StartPetalScene(state, folder)) return;
    effect_frame_clock_t clock(folder, true);
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        Spawn();
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < frames; ++frame) clock.Frame({2, 3, 5, 16});
    }
    clock.Report(state);
    EndEffectScene();
}

void SmokeCloud() {
    SpawnSmokeCloud(kAt);
}
void IceSpikeRing() {
    StartEffectAt(414, kAt);
}
void MapleBurstStack() {
    StartEffectAt(594, kAt);
}
void MapleStorm() {
    SpawnMapleStorm(kAt);
}

BENCHMARK(BM_SpawnCall<SmokeCloud>)->Name("BM_SmokeCloudCall")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames<SmokeCloud, 150>)
    ->Name("BM_SmokeCloudFrames2_5s")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnCall<IceSpikeRing>)->Name("BM_IceSpikeRingCall")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames<IceSpikeRing, 60>)
    ->Name("BM_IceSpikeRingFrames1s")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnCall<MapleBurstStack>)
    ->Name("BM_MapleBurstStackCall")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames<MapleBurstStack, 120>)
    ->Name("BM_MapleBurstStackFrames2s")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpawnCall<MapleStorm>)->Name("BM_MapleStormCall")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frames<MapleStorm, 150>)
    ->Name("BM_MapleStormFrames2_5s")
    ->Unit(benchmark::kMillisecond);

}  // namespace
