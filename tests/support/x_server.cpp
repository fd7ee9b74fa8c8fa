// The test programs' X server.
#include "tests/support/x_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace solvenk::testing {
namespace {

class XServer {
public:
    XServer() {
        int number = 90 + static_cast<int>(getpid() % 400);
        while (std::filesystem::exists(Socket(number))) ++number;
        std::string display = ":" + std::to_string(number);
        std::string program = "Xvfb", screen = "-screen", zero = "0", size = "1280x800x24",
                    listen = "-nolisten", tcp = "tcp";
        char* argv[] = {program.data(), display.data(), screen.data(), zero.data(),
                        size.data(),    listen.data(),  tcp.data(),    nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv, environ) != 0) {
            pid_ = 0;
            return;
        }
        // Ready once its socket exists (checked for at most five seconds).
        for (int tries = 0; tries < 500 && !std::filesystem::exists(Socket(number)); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(Socket(number))) display_ = display;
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
    static std::string Socket(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

    pid_t pid_ = 0;
    std::string display_;
};

}  // namespace

const std::string& XServerDisplay() {
    static XServer server;
    return server.display();
}

namespace {

std::optional<std::string> Saved(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

OnXServer::OnXServer()
    : display_(Saved("DISPLAY")),
      bridge_(Saved("NO_AT_BRIDGE")),
      driver_(Saved("SDL_VIDEODRIVER")) {
    setenv("DISPLAY", XServerDisplay().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
}

OnXServer::~OnXServer() {
    Restore("DISPLAY", display_);
    Restore("NO_AT_BRIDGE", bridge_);
    Restore("SDL_VIDEODRIVER", driver_);
}

}  // namespace solvenk::testing
