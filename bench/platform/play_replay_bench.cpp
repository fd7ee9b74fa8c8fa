// The sample game's play scripts replayed into the program in-process, on
// the OpenGL back end off-screen (Mesa's software renderer with the thread
// count the run's LP_NUM_THREADS gives): each frame sends its inputs through
// the main window's message queue, handles the queue, advances, draws,
// presents and waits for the renderer, on the fixed frame clock. Reported:
// the frames per second of the whole replay, the slowest frame's
// milliseconds and its frame number (the script's lines name what happens
// around it), and the median frame. The program-wide random source and the
// battle's and staff roll's clocks are fixed as in the tests' replay.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_function.h"
#include "app/main/tests/fixed_random_seeds.h"
#include "app/main/tests/play_clocks.h"
#include "app/main/tests/play_input.h"
#include "app/main/tests/play_script.h"
#include "bench/support/program_run.h"
#include "platform/gpu/gl_baseline.h"
#include "tests/support/build_paths.h"

namespace {

using solvenk::testing::play_script_t;

const char* const kScripts[] = {"app/main/tests/plays/first_fight.play",
                                "app/main/tests/plays/shop_visit.play",
                                "app/main/tests/plays/whole_sample.play"};

void BM_PlayReplay(benchmark::State& state) {
    const char* relative = kScripts[state.range(0)];
    std::ifstream in(solvenk::testing::source_path(relative));
    std::string error;
    const std::optional<play_script_t> script = solvenk::testing::ParsePlayScript(in, error);
    if (!script) {
        state.SkipWithError((std::string(relative) + ": " + error).c_str());
        return;
    }
    state.SetLabel(relative);
    std::vector<double> frames;
    // The same seeds and clocks as the tests' replay, so that the play goes
    // where it was recorded (a stray path would time other frames).
    const solvenk::testing::FixedRandomSeeds seeds;
    const solvenk::testing::PlayClocks clocks;
    for (auto _ : state) {
        frames.clear();
        double now = 0;
        double total_ms = 0;
        TimedProgramSteps::Times startup;
        const bool started = RunProgramInProcess(
            [&] {
                solvenk::testing::play_input_t input;
                for (int frame = 0; frame <= script->end_frame; ++frame) {
                    const auto start = std::chrono::steady_clock::now();
                    solvenk::testing::SendFrameInputs(input, frame, script->commands);
                    now = 20.0 + frame * solvenk::testing::kPlayFrameSeconds;
                    solvenk::testing::PlayClocks::Set(now);
                    app::RunFrame(true);
                    gpu::FinishCurrentGlWork();
                    frames.push_back(std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
                    total_ms += frames.back();
                }
            },
            startup, now);
        if (!started) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(total_ms / 1e3);
    }
    if (frames.empty()) return;
    double total = 0;
    for (const double ms : frames) total += ms;
    const auto slowest = std::max_element(frames.begin(), frames.end());
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = double(frames.size());
    state.counters["fps"] = double(frames.size()) / (total / 1e3);
    state.counters["slowest_ms"] = *slowest;
    state.counters["slowest_frame"] = double(slowest - frames.begin());
    state.counters["median_ms"] = sorted[sorted.size() / 2];
}
BENCHMARK(BM_PlayReplay)
    ->ArgName("script")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
