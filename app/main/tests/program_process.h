// Starting the built program as a process of its own for the tests that run
// it whole.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

extern char** environ;

namespace program_process {

// Starts `program` with `settings` (NAME=value) in front of the test's own
// environment, less the test's program, SDL and display settings; the
// process id, or -1 when it could not start.
inline pid_t Start(std::vector<std::string> settings, std::string program) {
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("SOLVENK_", 0) == 0 || entry.rfind("SDL_", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        settings.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : settings) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

}  // namespace program_process
