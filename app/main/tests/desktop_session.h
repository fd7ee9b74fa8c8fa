// The built program on the test's X server, driven as a player would with
// xdotool (the real pointer and keyboard, through the X server): starting
// and ending it, finding its windows, waiting on what it shows and logs.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main/tests/program_process.h"
#include "app/main/tests/test_output_files.h"
#include "platform/win/code_page.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_desktop.h"
#include "tests/support/x_server.h"

namespace desktop_session {

// Window names as the X server holds them (narrow literals here are code
// page 932).
inline std::string Utf8(const wchar_t* text) {
    return win::ToNarrow(win::kCodePageUtf8, text);
}

// Runs xdotool on the test's display (at most 20 seconds) and gives its
// output; `ok` is false when it failed.
inline std::string XDo(const std::string& arguments, bool* ok = nullptr) {
    const std::string command = "DISPLAY=" + solvenk::testing::XServerDisplay() +
                                " timeout 20 xdotool " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (pipe == nullptr) {
        if (ok != nullptr) *ok = false;
        return out;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = pclose(pipe);
    if (ok != nullptr) *ok = status == 0;
    return out;
}

inline std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The visible windows whose name matches `name` (a regular expression).
inline std::vector<std::string> Windows(const std::string& name) {
    return Words(XDo("search --onlyvisible --name '" + name + "'"));
}

// Every visible window, named or not (the editor has no name).
inline std::vector<std::string> AllWindows() {
    return Words(XDo("search --onlyvisible --class '.'"));
}

// Polls until `done` holds, for at most three minutes: a limit on a step
// that never comes, far beyond what a loaded machine takes (a sanitized
// program's start alone took 23 s beside a full build). A look mostly runs
// xdotool (a shell, timeout and xdotool started anew, about a tenth of a
// second of processor time): the pause between looks grows from 50 ms to
// 400 ms, so that a long wait does not take the processor from the program
// it waits on, on a machine of two cores a quarter of it.
template <typename Predicate>
bool WaitUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    std::chrono::milliseconds pause(50);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(400));
    }
    return true;
}

// The newest visible window named `name`, once there is one; empty when
// none came.
inline std::string WaitForWindow(const std::string& name) {
    std::vector<std::string> found;
    WaitUntil([&] { return !(found = Windows(name)).empty(); });
    return found.empty() ? std::string() : found.back();
}

// Where a window lies on the screen (its client area), in pixels.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

inline Geometry GeometryOf(const std::string& window) {
    const solvenk::testing::WindowPlace place =
        solvenk::testing::PlaceOfWindow(std::strtoul(window.c_str(), nullptr, 10));
    return {place.x, place.y, place.width, place.height};
}

// Every visible window with its name, place and the number of the window
// system's windows inside it: for a failing test's output, to tell which
// window a test was waiting on.
inline std::string DescribeWindows() {
    std::string text = "windows on the screen:";
    for (const std::string& window : AllWindows()) {
        const Geometry at = GeometryOf(window);
        std::string name = XDo("getwindowname " + window);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        text += "\n  " + window + " \"" + name + "\" at " + std::to_string(at.x) + "," +
                std::to_string(at.y) + " " + std::to_string(at.width) + "x" +
                std::to_string(at.height) + ", holding " +
                std::to_string(solvenk::testing::ClassedWindowsInside(std::stoul(window)).size());
    }
    return text;
}

// The screen's size (at 0,0).
inline Geometry DisplayGeometry() {
    Geometry display;
    std::sscanf(XDo("getdisplaygeometry").c_str(), "%d %d", &display.width, &display.height);
    return display;
}

// Moves the pointer to (x, y) of the screen and waits until it is there.
inline void PointerTo(int x, int y) {
    XDo("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
}

// A click of `button` (1 left, 3 right, 4 and 5 the wheel) at (x, y).
inline void ClickAt(int x, int y, int button = 1) {
    PointerTo(x, y);
    XDo("click " + std::to_string(button));
}

// Runs an xdotool command on the first call and again on later calls at
// doubling intervals (from two seconds): the window system drops input until
// it hands the program's window the keyboard or the pointer, a moment after
// the server does, so dropped input is made again, while input the program
// is still acting on (slowly, on a loaded machine) is given ever longer
// before the next, which could undo it.
class Repeated {
public:
    explicit Repeated(std::string arguments) : arguments_(std::move(arguments)) {}

    void operator()() {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_) return;
        XDo(arguments_);
        next_ = now + interval_;
        interval_ *= 2;
    }

private:
    std::string arguments_;
    std::chrono::steady_clock::time_point next_{};
    std::chrono::seconds interval_{2};
};

// Presses `keys` as Repeated does.
class RepeatedPress : public Repeated {
public:
    explicit RepeatedPress(const std::string& keys) : Repeated("key " + keys) {}
};

// Gives `window` the keyboard and sends keys.
inline void Keys(const std::string& window, const std::string& keys) {
    XDo("windowfocus " + window);
    XDo("key " + keys);
}

// Gives the game's top level the keyboard and, without a window manager,
// waits until it has passed it on to the game inside. Under a window manager
// the keyboard stays with the top level, which hands the keys on.
inline void FocusGame(const std::string& game) {
    XDo("windowfocus " + game);
    if (solvenk::testing::WindowManagerRunning()) return;
    WaitUntil([&] { return XDo("getwindowfocus") != game + "\n"; });
}

// Whether the test's X server runs and xdotool is there to drive it.
inline bool HaveDesktop() {
    bool have_xdotool = false;
    XDo("version", &have_xdotool);
    return !solvenk::testing::XServerDisplay().empty() && have_xdotool;
}

// The program's log as far as it is written.
inline std::string LogText() {
    return solvenk::testing::ProgramLogText();
}

inline bool Logged(const std::string& line) {
    return LogText().find(line) != std::string::npos;
}

// The program started on the test's display, for the object's life: it runs
// until the test ends it (no run time of its own, which a loaded machine
// could outlast), and is ended, at the latest, when the object goes.
class Program {
public:
    Program() {
        pid_ = program_process::Start(
            {"DISPLAY=" + solvenk::testing::XServerDisplay(), "NO_AT_BRIDGE=1",
             "SDL_AUDIODRIVER=dummy", "SOLVENK_HOME=" + solvenk::testing::TempHome().string()},
            solvenk::testing::program_path());
    }
    ~Program() { End(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }

    // Whether it ended by itself; its exit status then in `status`.
    bool Ended(int* status = nullptr) {
        if (pid_ <= 0) return true;
        int ignored = 0;
        if (waitpid(pid_, status != nullptr ? status : &ignored, WNOHANG) != pid_) return false;
        pid_ = 0;
        return true;
    }

    // Asks the program to end (as the session's end does) and waits until
    // it has; one that does not end within three minutes is killed.
    void End() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!WaitUntil([&] { return Ended(); })) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// The launcher's start button, in the launcher's client area: the button
// of 108 by 16 dialog units at (216, 240) of a 9-point dialog, whose
// units are 7 by 15 pixels for four and eight.
constexpr int kLauncherStartX = (216 + 54) * 7 / 4;
constexpr int kLauncherStartY = (240 + 8) * 15 / 8;

// Starts the game from the launcher (named after the program): a click on
// its start button, repeated until the button, enabled once the launcher
// is ready, takes it and the launcher closes. False when it did not open or
// did not close.
inline bool StartFromLauncher() {
    const std::string launcher = WaitForWindow("^solvenk$");
    if (launcher.empty()) return false;
    // The game's own top level takes the same name once it shows: only the
    // launcher's window going away counts. The click is made only while the
    // launcher shows: one made after it went would reach the title, which
    // shows where the launcher was, and pick the button under the pointer.
    const auto gone = [&] {
        const std::vector<std::string> named = Windows("^solvenk$");
        return std::find(named.begin(), named.end(), launcher) == named.end();
    };
    return WaitUntil([&] {
        if (gone()) return true;
        const Geometry at = GeometryOf(launcher);
        if (at.width > 0) ClickAt(at.x + kLauncherStartX, at.y + kLauncherStartY);
        return gone();
    });
}

// Answers the first start's network question with its default (Enter),
// starts the game from the launcher and gives the game's top level: the
// visible window named after the program (SDL names its own window in a
// property that a search by name does not read). Empty when a step failed.
inline std::string StartGame(Program& program) {
    // Names the step that did not come, for the failing test's output.
    const auto failed = [](const char* step) {
        std::fprintf(stderr, "starting the game: %s\n", step);
        return std::string();
    };
    if (!program.started()) return failed("the program did not run");
    const std::string question = WaitForWindow(Utf8(L"^確認$"));
    if (question.empty()) return failed("the network question did not show");
    // The question may show before it takes keys: Enter again while it
    // stays, seldom (every 30 s), so that a slow close is not answered twice.
    auto next_enter = std::chrono::steady_clock::time_point{};
    const bool answered = WaitUntil([&] {
        if (Windows(Utf8(L"^確認$")).empty()) return true;
        if (std::chrono::steady_clock::now() >= next_enter) {
            Keys(question, "Return");
            next_enter = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        }
        return false;
    });
    if (!answered) return failed("the network question did not close on Enter");
    if (!StartFromLauncher()) return failed("the launcher did not open or did not close");
    // The game's top level holds the window system's window, which is
    // named after the program too and may show on its own for a moment
    // before the top level takes it in: that one holds nothing.
    std::string game;
    WaitUntil([&] {
        for (const std::string& window : AllWindows())
            if (XDo("getwindowname " + window) == "solvenk\n" &&
                !solvenk::testing::ClassedWindowsInside(std::stoul(window)).empty())
                game = window;
        return !game.empty();
    });
    if (game.empty()) std::fprintf(stderr, "%s\n", DescribeWindows().c_str());
    return !game.empty() ? game : failed("no window named after the program showed");
}

}  // namespace desktop_session
