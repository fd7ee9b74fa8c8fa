// Programs started with posix_spawn and watched with waitpid.
#include "platform/win/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win/folders.h"
#include "platform/win/last_error.h"

// Starts a program with this process's environment and polls for its end by process id. The handle
// is that id itself, with 0 for none, so closing it only clears the caller's variable.
extern char** environ;

namespace win {

bool CreateProcessA(const std::string& path, const std::vector<std::string>& arguments,
                    ProcessHandle* process) {
    *process = 0;
    const std::string host = ToHostPath(path).string();
    if (access(host.c_str(), F_OK) != 0) {
        SetLastError(kErrorFileNotFound);
        return false;
    }
    if (access(host.c_str(), X_OK) != 0) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    std::vector<std::string> words = {host};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into `words`, which must not change before the spawn; the null entry ends
    // the list, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    *process = pid;
    return true;
}

bool ProcessHasEnded(ProcessHandle process) {
    if (process <= 0) return true;
    int status = 0;
    const pid_t done = waitpid(process, &status, WNOHANG);
    // With WNOHANG, waitpid returns 0 while the program runs. The first call after its end
    // collects it; later calls get -1, which therefore also counts as ended.
    return done == process || done < 0;
}

void CloseProcessHandle(ProcessHandle* process) {
    *process = 0;
}

}  // namespace win
