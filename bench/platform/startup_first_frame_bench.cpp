// Start-up to the first presented frame, timed from process launch: starts
// the real program headless on the sample content in a fresh user folder,
// and beside it in each iteration a bare SDL + OpenGL program that presents
// one frame, and times each from its spawn to its "first frame presented"
// line. Each program's line tells the time since its main function began, so
// the rest is the time before main: loading and linking the shared libraries
// and running their constructors. Also compares the peak resident memory of the two runs, each
// running for the same few seconds.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/build_paths.h"

extern char** environ;

namespace {

constexpr const char* kRunSeconds = "3";

struct LaunchFigures {
    double first_frame_ms = -1;  // spawn to the line; negative: no frame reported
    double in_main_ms = 0;       // main's start to the line, as the program reports it
    double peak_resident_mb = 0;
};

// Runs `argv` headless with `extra_env` added and the caller's SOLVENK_ and
// SDL_ variables left out, until it ends.
LaunchFigures Launch(std::vector<std::string> argv, std::vector<std::string> env) {
    LaunchFigures figures;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SOLVENK_", 0) != 0 && entry.rfind("SDL_", 0) != 0) env.push_back(entry);
    }
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return figures;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    const auto launched = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return figures;
    }
    std::FILE* err = fdopen(pipe_fds[0], "r");
    char line[4096];
    while (err != nullptr && std::fgets(line, sizeof line, err) != nullptr) {
        double reported = 0;
        if (figures.first_frame_ms < 0 &&
            std::sscanf(line, "first frame presented after %lf ms", &reported) == 1) {
            figures.first_frame_ms = std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - launched)
                                         .count();
            figures.in_main_ms = reported;
        }
    }
    if (err != nullptr) std::fclose(err);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.peak_resident_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is KiB
    return figures;
}

LaunchFigures LaunchProgram() {
    char home_template[] = "/tmp/solvenk_bench_XXXXXX";
    const char* home = mkdtemp(home_template);
    if (home == nullptr) return {};
    const LaunchFigures figures =
        Launch({solvenk::testing::program_path()},
               {std::string("SOLVENK_RUN_SECONDS=") + kRunSeconds, "SOLVENK_REPORT_FIRST_FRAME=1",
                std::string("SOLVENK_HOME=") + home});
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return figures;
}

// `ratio` is the program's launch-to-first-frame time over the bare
// program's; `rss_ratio` the same for the peak resident memory;
// `before_main_ms` and `bare_before_main_ms` the part of each launch spent
// before main.
void BM_StartupToFirstFrame(benchmark::State& state) {
    double program_ms = 0, bare_ms = 0, program_mb = 0, bare_mb = 0;
    double before_main_ms = 0, bare_before_main_ms = 0;
    for (auto _ : state) {
        const LaunchFigures program = LaunchProgram();
        const LaunchFigures bare = Launch({BARE_FIRST_FRAME_EXE, kRunSeconds}, {});
        if (program.first_frame_ms < 0 || bare.first_frame_ms < 0) {
            state.SkipWithError(program.first_frame_ms < 0 ? "the program reported no frame"
                                                           : "the bare program reported no frame");
            return;
        }
        state.SetIterationTime(program.first_frame_ms / 1000.0);
        program_ms += program.first_frame_ms;
        bare_ms += bare.first_frame_ms;
        before_main_ms += program.first_frame_ms - program.in_main_ms;
        bare_before_main_ms += bare.first_frame_ms - bare.in_main_ms;
        program_mb = std::max(program_mb, program.peak_resident_mb);
        bare_mb = std::max(bare_mb, bare.peak_resident_mb);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare_ms / runs;
    state.counters["before_main_ms"] = before_main_ms / runs;
    state.counters["bare_before_main_ms"] = bare_before_main_ms / runs;
    state.counters["ratio"] = program_ms / bare_ms;
    state.counters["peak_mb"] = program_mb;
    state.counters["bare_peak_mb"] = bare_mb;
    state.counters["rss_ratio"] = program_mb / bare_mb;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
