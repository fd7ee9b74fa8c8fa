// A flashing cut-in's frame cost on the recording device at 1280 x 720: the
// swordsman of picture 10 from the start of its way out to its end (0.87 s
// to 1.8 s, the flash rising and then full) at 60 frames a second, each
// frame the update and the cut-in's draw pass. Per frame: the update and
// drawing times and the draw calls, one a quad: ten after-images, each
// with its white overlay while the flash is on, and the two bands until
// they run out at 1.13 s.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/effect/effect_bench_scene.h"
#include "effect/toolkit/cut_in.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kWayOut = 4.0 / 15 + 0.6;  // the flash starts rising here
constexpr std::int32_t kCutInLayer = 8;

void BM_FlashingCutInFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("cut_in");
    if (!StartEffectScene(state, folder, {0, 0, -40}, {"cut010", "cutin", "effect06"})) return;
    effect_frame_clock_t clock(folder, /*draw=*/true);
    const float at[3] = {0, 0, 0}, size[2] = {1, 1};
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        auto* cut = new efEffect::CCutIn(10, -1, 0, 1, at, size, 0, 0);
        const std::uint64_t serial = cut->serial;
        UpdateAllEffects(0);
        UpdateAllEffects(kWayOut);
        state.ResumeTiming();
        // The last frame ends the cut-in and draws nothing.
        while (effects_alive(cut, serial)) clock.Frame({kCutInLayer});
    }
    clock.Report(state);
    EndEffectScene();
}
BENCHMARK(BM_FlashingCutInFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
