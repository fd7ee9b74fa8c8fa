// The single-instance lock over flock.
#include "platform/win/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/win/folders.h"

namespace win {
namespace {
int g_lock_fd = -1;
}  // namespace

bool ClaimSingleInstance() {
    if (g_lock_fd >= 0) return true;
    const std::filesystem::path path = RegistryStorePath().parent_path() / "solvenk_1.lock";
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock file possible: do not keep the game from starting
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lock_fd = fd;
    return true;
}

void ReleaseSingleInstance() {
    if (g_lock_fd < 0) return;
    ::close(g_lock_fd);
    g_lock_fd = -1;
}

}  // namespace win
