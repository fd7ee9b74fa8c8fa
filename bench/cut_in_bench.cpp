// A flashing cut-in's frame cost on the recording device at 1280 x 720: the
// swordsman of picture 10 from the start of its way out to its end (0.87 s
// to 1.8 s, the flash rising and then full) at 60 frames a second, each
// frame the update and the cut-in's draw pass. Per frame: the time, the
// picture quads (ten after-images, each with its white overlay while the
// flash is on) and the band quads.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "bench/effect_bench_scene.h"
#include "effect/cut_in.h"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kWayOut = 4.0 / 15 + 0.6;  // the flash starts rising here
constexpr std::int32_t kCutInLayer = 8;

void BM_FlashingCutInFrames(benchmark::State& state) {
    RecordingDeviceFolder folder("cut_in");
    if (!StartEffectScene(state, folder, {0, 0, -40}, {"cut010", "cutin", "effect06"})) return;
    const float at[3] = {0, 0, 0}, size[2] = {1, 1};
    std::size_t pictureQuads = 0, bandQuads = 0;
    std::int64_t drawnFrames = 0, timedFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset_effect_list_for_testing();
        auto* cut = new efEffect::CCutIn(10, -1, 0, 1, at, size, 0, 0);
        UpdateAllEffects(0);
        UpdateAllEffects(kWayOut);
        folder.backend().ClearRecords();
        const std::uint64_t serial = cut->serial;
        std::int64_t run = 0;
        state.ResumeTiming();
        while (effects_alive(cut, serial)) {
            UpdateAllEffects(kFrame);
            d3d_app->device->BeginScene();
            DrawEffectPass(kCutInLayer, 0xFFFFFFFFu);
            d3d_app->device->EndScene();
            ++run;
        }
        state.PauseTiming();
        // The last frame ended the cut-in and drew nothing.
        drawnFrames += run - 1;
        timedFrames += run;
        for (const auto& draw : folder.backend().draws())
            ++(draw.call.fvf == CBillboard::kFvf ? bandQuads : pictureQuads);
        state.ResumeTiming();
    }
    state.counters["picture_quads_per_frame"] = double(pictureQuads) / double(drawnFrames);
    state.counters["band_quads_per_frame"] = double(bandQuads) / double(drawnFrames);
    state.counters["frames"] = double(timedFrames) / double(state.iterations());
    state.counters["us_per_frame"] = benchmark::Counter(
        double(timedFrames) / double(state.iterations()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    EndEffectScene();
}
BENCHMARK(BM_FlashingCutInFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
