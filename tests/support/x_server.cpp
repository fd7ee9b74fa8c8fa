// The test programs' X server.
#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace solvenk::testing {
namespace {

class XServer {
public:
    // Xvfb picks a free display itself (claimed by its lock file, so two
    // test programs starting together never share one) and writes its number
    // to the pipe once it takes connections. It does not reset when its last
    // client leaves: the tests' xdotool calls come and go while the program
    // starts, and a program connecting during a reset is turned away (SDL
    // then runs its window on no screen at all).
    XServer() {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        // Only the writing end goes to the server.
        fcntl(ready[1], F_SETFD, 0);
        std::string program = "Xvfb", displayfd = "-displayfd", fd = std::to_string(ready[1]),
                    screen = "-screen", zero = "0", size = "1280x800x24", listen = "-nolisten",
                    tcp = "tcp", noreset = "-noreset";
        char* argv[] = {program.data(), displayfd.data(), fd.data(),  screen.data(),  zero.data(),
                        size.data(),    listen.data(),    tcp.data(), noreset.data(), nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        close(ready[1]);
        if (pid_ > 0) display_ = ReadDisplay(ready[0]);
        close(ready[0]);
    }
    ~XServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

private:
    // ":N" from the server's "N\n", waiting at most a minute (a loaded
    // machine's server takes seconds to start); empty when the server ended
    // or stayed silent.
    static std::string ReadDisplay(int from) {
        std::string number;
        pollfd readable{from, POLLIN, 0};
        char c = 0;
        while (poll(&readable, 1, 60000) == 1 && read(from, &c, 1) == 1 && c != '\n') number += c;
        return c == '\n' && !number.empty() ? ":" + number : std::string();
    }

    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace

const std::string& XServerDisplay() {
    static XServer server;
    return server.display();
}

OnXServer::OnXServer() {
    environment_.Set("DISPLAY", XServerDisplay());
    environment_.Set("NO_AT_BRIDGE", "1");
    environment_.Unset("SDL_VIDEODRIVER");
}

}  // namespace solvenk::testing
