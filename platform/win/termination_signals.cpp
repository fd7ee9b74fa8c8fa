// Termination signals through a pipe: the handler only writes one byte,
// which is all a signal handler may safely do; a thread reads it and posts
// the quit request.
#include "platform/win/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/win/message_queue.h"

namespace win {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr char kQuitByte = 'q';
constexpr char kStopByte = 's';

struct Catcher {
    std::mutex lock;
    bool installed = false;
    std::array<struct sigaction, kSignals.size()> previous{};
    std::thread reader;
};

Catcher& TheCatcher() {
    static Catcher catcher;
    return catcher;
}

// The pipe's write end, read by the handler; -1 while nothing is installed.
volatile sig_atomic_t g_write_end = -1;
int g_read_end = -1;

void WriteByte(int fd, char byte) {
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

void OnSignal(int) {
    const int saved = errno;
    const int fd = g_write_end;
    if (fd >= 0) WriteByte(fd, kQuitByte);
    errno = saved;
}

void ReadSignals(int fd) {
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kStopByte) return;
        PostQuitMessage(0);
    }
}

void ClosePipe(int read_end, int write_end) {
    ::close(read_end);
    ::close(write_end);
}

}  // namespace

bool CatchTerminationSignals() {
    Catcher& catcher = TheCatcher();
    std::lock_guard guard(catcher.lock);
    if (catcher.installed) return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    // A full pipe already holds a quit request; the handler never blocks.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    g_read_end = ends[0];
    g_write_end = ends[1];

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &action, &catcher.previous[i]) != 0) {
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &catcher.previous[j], nullptr);
            g_write_end = -1;
            ClosePipe(ends[0], ends[1]);
            return false;
        }
    }
    catcher.reader = std::thread(ReadSignals, ends[0]);
    catcher.installed = true;
    return true;
}

void ReleaseTerminationSignals() {
    Catcher& catcher = TheCatcher();
    std::lock_guard guard(catcher.lock);
    if (!catcher.installed) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &catcher.previous[i], nullptr);
    const int write_end = g_write_end;
    // The stop byte may wait behind quit bytes, never instead of them: the
    // blocking write below waits for room.
    ::fcntl(write_end, F_SETFL, 0);
    WriteByte(write_end, kStopByte);
    catcher.reader.join();
    g_write_end = -1;
    ClosePipe(g_read_end, write_end);
    g_read_end = -1;
    catcher.installed = false;
}

}  // namespace win
