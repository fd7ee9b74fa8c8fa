// Time from process start to the first presented frame: starts the real
// program headless on the sample content in a fresh user folder and reads the
// figure it reports on standard error.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Launches the program as a child process for each iteration, with its standard error tied to a
// pipe, and turns the figure read from there into the iteration's manual time. A negative figure
// stands for any failure along the way and ends the benchmark with an error. The user folder lives
// for one launch only, so no run sees files left by the one before.
extern char** environ;

namespace {

// Runs the program once; the reported milliseconds, or a negative value.
double FirstFrameMilliseconds() {
    char home_template[] = "/tmp/solvenk_bench_XXXXXX";
    const char* home = mkdtemp(home_template);
    if (home == nullptr) return -1;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "SOLVENK_RUN_SECONDS=3", "SOLVENK_REPORT_FIRST_FRAME=1",
                                    std::string("SOLVENK_HOME=") + home};
    // Inherited SOLVENK_ and SDL_ settings are dropped, so a SOLVENK_HOME from the caller's shell
    // cannot compete with the one set above.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SOLVENK_", 0) != 0 && entry.rfind("SDL_", 0) != 0) env.push_back(entry);
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not grow or change from here until
    // the spawn.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string program = SOLVENK_EXE;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go, or the read loop would never see end of file
    // after the child exits.
    close(pipe_fds[1]);
    double ms = -1;
    if (spawned == 0) {
        std::FILE* err = fdopen(pipe_fds[0], "r");
        char line[4096];
        while (err != nullptr && std::fgets(line, sizeof line, err) != nullptr) {
            double value = 0;
            if (std::sscanf(line, "first frame presented after %lf ms", &value) == 1) ms = value;
        }
        if (err != nullptr) std::fclose(err);
        int status = 0;
        // Waiting comes after reading to the end, so the child cannot block on a full pipe, and
        // before its folder is removed.
        waitpid(pid, &status, 0);
    } else {
        close(pipe_fds[0]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ms;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = FirstFrameMilliseconds();
        if (ms < 0) {
            state.SkipWithError("the program reported no frame");
            return;
        }
        // Manual time is in seconds: a reported 250 ms is booked as 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
