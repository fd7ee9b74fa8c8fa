// The effect test scene as the running program draws it, 1280 x 720 on the
// OpenGL back end: the program starts in-process on the sample content, the
// title's "effect test" pick opens the walk-around scene over the sample
// field, and each timed frame advances, draws, presents and waits for the
// renderer. Empty (every effect deleted and the leftovers run out), or with
// effect numbers 1 to 200 started in front of the player and started afresh
// every second so that they stay live. Beside each frame the bare OpenGL loop
// draws 1,000 quads that together cover the screen once. Reported: the
// median and 90th percentile of the frames, the bare loop's median, their
// ratio and the live effects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/graphics/effect_test_run.h"
#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/frame_times.h"
#include "bench/support/program_run.h"
#include "platform/gpu/gl_baseline.h"

namespace {

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
constexpr std::uint32_t kBareQuads = 1000;
// Frames between two starts of the 200 effects (one second at 30 fps).
constexpr int kRestartFrames = 30;

void BM_EffectTestScene_OpenGl(benchmark::State& state) {
    const bool with_effects = state.range(0) != 0;
    std::string why;
    const std::unique_ptr<gpu::BareGlQuads> bare = gpu::BareGlQuads::Create(kWidth, kHeight, &why);
    if (!bare) {
        state.SkipWithError(("no bare OpenGL: " + why).c_str());
        return;
    }
    const float quad_size = std::sqrt(float(kWidth * kHeight) / float(kBareQuads));
    std::vector<double> frames, bare_frames;
    double live = 0;
    double now = 20.0;
    const std::string error = RunInEffectTest(now, [&]() -> std::string {
        bare->DrawFrame(kBareQuads, quad_size);
        int since_start = kRestartFrames;
        for (auto _ : state) {
            if (with_effects && since_start == kRestartFrames) {
                DeleteStartedEffects();
                if (StartTwoHundred() == 0) return "no effect started";
                since_start = 0;
            }
            ++since_start;
            live += double(StartedEffects().size());
            const double ms = Milliseconds([&] { RunFinishedFrame(now); });
            bare_frames.push_back(Milliseconds([&] { bare->DrawFrame(kBareQuads, quad_size); }));
            frames.push_back(ms);
            state.SetIterationTime(ms / 1e3);
        }
        return {};
    });
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double median = Percentile(frames, 0.5), bare_median = Percentile(bare_frames, 0.5);
    state.counters["median_ms"] = median;
    state.counters["p90_ms"] = Percentile(frames, 0.9);
    state.counters["bare_median_ms"] = bare_median;
    state.counters["ratio"] = bare_median > 0 ? median / bare_median : 0;
    state.counters["live_effects"] = frames.empty() ? 0 : live / double(frames.size());
}
BENCHMARK(BM_EffectTestScene_OpenGl)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(200)
    ->UseManualTime()
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);

}  // namespace
