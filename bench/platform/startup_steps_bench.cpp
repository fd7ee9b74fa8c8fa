// Where start-up to the first presented frame goes: the program's own
// start-up steps run in-process on the sample content, headless, each timed,
// then frames until the first one is presented. The first run in a process
// is the cold one a launch sees (the toolkits, the font configuration and
// the OpenGL driver start for the first time); later runs find them warm.
// Loading the libraries before main is not in these figures: it is the
// difference between BM_StartupToFirstFrame and this breakdown's total.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/frame_function.h"
#include "bench/support/program_run.h"

namespace {

void BM_StartupSteps_InProcess(benchmark::State& state) {
    TimedProgramSteps::Times total;
    int runs = 0;
    for (auto _ : state) {
        TimedProgramSteps::Times times;
        double now = 20.0;
        const auto since = std::chrono::steady_clock::now();
        const bool started = RunProgramInProcess(
            [&] {
                const auto loop = std::chrono::steady_clock::now();
                for (int i = 0; i < 100 && app::frame_state().draw_count == 0; ++i) {
                    app::RunFrame(true);
                    now += 1.0 / 30;
                }
                times["first_frame"] = std::chrono::duration<double, std::milli>(
                                           std::chrono::steady_clock::now() - loop)
                                           .count();
                times["to_first_frame"] = std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - since)
                                              .count();
            },
            times, now);
        if (!started) {
            state.SkipWithError("the program did not start");
            return;
        }
        state.SetIterationTime(times["to_first_frame"] / 1e3);
        if (runs++ == 0) {
            for (const auto& [step, ms] : times) state.counters["cold." + step + "_ms"] = ms;
        } else {
            for (const auto& [step, ms] : times) total[step] += ms;
        }
    }
    if (runs > 1)
        for (const auto& [step, ms] : total)
            state.counters["warm." + step + "_ms"] = ms / double(runs - 1);
}
BENCHMARK(BM_StartupSteps_InProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
