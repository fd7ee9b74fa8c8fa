// The bombs' and the catastrophe's frame costs on the recording device: the
// ember bomb from its burst through its 33 columns and meteors to its end at
// 60 frames a second (update alone and with the vertex writing of its
// layers); one space stone's model load; and the catastrophe's frames over
// its stone window, where it raises a stone about every 0.03 s, each loading
// its model afresh.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/effect/effect_bench_scene.h"
#include "effect/fire/ember_bomb.h"
#include "effect/ice_wind_stone/catas_stone.h"
#include "effect/ice_wind_stone/catastrophe.h"
#include "tools/x_file_models.h"

namespace {

constexpr double kFrame = 1.0 / 60;

bool StartBombScene(benchmark::State& state, RecordingDeviceFolder& folder) {
    return StartEffectScene(
        state, folder, {0, 20, -90},
        {"s_ring0", "ball_02", "ball_03", "ball_05", "beam_00", "circle_11", "effect06", "stone_01",
         "explo_00", "explo_16", "circle_02", "circle_10", "wind_00"});
}

// The two stone models where the catastrophe looks for them.
void WriteStones(RecordingDeviceFolder& folder) {
    const std::filesystem::path meshes = folder.folder() / "mesh" / "effect";
    std::filesystem::create_directories(meshes);
    for (const int variant : {0, 1}) {
        std::ofstream out(meshes / (variant == 0 ? "space_stone01.x" : "space_stone02.x"),
                          std::ios::binary);
        out << tools::StoneModelX(variant);
    }
}

template <typename T>
std::size_t Count() {
    std::size_t count = 0;
    for (const CEffect* effect : g_effects) count += dynamic_cast<const T*>(effect) != nullptr;
    return count;
}

// A bomb of the dispatcher's size and duration from its burst at 0.9 s to
// 4.8 s (234 frames: every column has launched and landed its meteor).
// Arg 1 also writes the vertices of layers 2, 5 and 16. Times are per frame.
void BM_EmberBombColumnsAndMeteors(benchmark::State& state) {
    RecordingDeviceFolder folder("ember_bomb");
    if (!StartBombScene(state, folder)) return;
    effect_frame_clock_t clock(folder, state.range(0) != 0);
    const float at[3] = {0, 0, 0};
    std::size_t columns = 0, meteors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CEmberBomb(at, 17, 3);
        UpdateAllEffects(0);
        UpdateAllEffects(0.9);
        columns = Count<efEffect::CEmberBombFire>();
        state.ResumeTiming();
        for (int frame = 0; frame < 234; ++frame) {
            clock.Frame({2, 5, 16});
            if (frame == 90) {
                state.PauseTiming();
                meteors = Count<efEffect::CEmberBombMeteo>();
                state.ResumeTiming();
            }
        }
    }
    clock.Report(state);
    state.counters["columns"] = double(columns);
    state.counters["meteors_at_2_4s"] = double(meteors);
    EndEffectScene();
}
BENCHMARK(BM_EmberBombColumnsAndMeteors)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One space stone made: its model loaded afresh from the X file.
void BM_CatasStoneLoad(benchmark::State& state) {
    RecordingDeviceFolder folder("catas_stone");
    if (!StartBombScene(state, folder)) return;
    WriteStones(folder);
    const float scale[3] = {1, 1, 1}, start[3] = {0, 0, 0};
    for (auto _ : state) {
        auto* stone = new efEffect::CCatasStone("effect\\space_stone01", scale, start, 100, 1, 3);
        benchmark::DoNotOptimize(stone);
        state.PauseTiming();
        delete stone;
        state.ResumeTiming();
    }
    EndEffectScene();
}
BENCHMARK(BM_CatasStoneLoad)->Unit(benchmark::kMicrosecond);

// The catastrophe of the dispatcher's scale 1 (S 0.4) over its first 4.4 s
// at 60 frames a second: about 146 stones and 38 bursts. Times are per
// frame.
void BM_CatastropheStoneWindow(benchmark::State& state) {
    RecordingDeviceFolder folder("catastrophe");
    if (!StartBombScene(state, folder)) return;
    WriteStones(folder);
    effect_frame_clock_t clock(folder, false);
    const float at[3] = {0, 0, 0};
    constexpr int kFrames = 264;
    std::size_t stones = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        new efEffect::CCatastrophe(at, 0.4f);
        UpdateAllEffects(0);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) clock.Frame({});
        state.PauseTiming();
        stones = Count<efEffect::CCatasStone>();
        state.ResumeTiming();
    }
    clock.Report(state);
    state.counters["live_stones_at_4_4s"] = double(stones);
    EndEffectScene();
}
BENCHMARK(BM_CatastropheStoneWindow)->Unit(benchmark::kMillisecond);

}  // namespace
