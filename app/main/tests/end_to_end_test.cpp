// Starts the real program headless on the sample content in a fresh user
// folder, with a second copy started while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/program_process.h"
#include "app/settings_values.h"
#include "core/registry_values.h"
#include "platform/win/code_page.h"
#include "platform/win/folders.h"
#include "platform/win/registry.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

pid_t Start(const std::string& seconds, std::string program = solvenk::testing::program_path()) {
    return program_process::Start(
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "SOLVENK_RUN_SECONDS=" + seconds,
         "SOLVENK_HOME=" + solvenk::testing::TempHome().string()},
        std::move(program));
}

// Polls until `done` holds, for at most a minute.
template <typename Predicate>
bool WaitUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program's exit code; a program that has not ended within a minute is
// killed and fails the test.
int Wait(pid_t pid) {
    int status = 0;
    if (!WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        ADD_FAILURE() << "the program did not end";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

fs::path FindFile(const fs::path& root, const std::string& name) {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored)) {
        if (entry.path().filename() == name) return entry.path();
    }
    return {};
}

std::string ReadLog(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::wstring wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return win::ToNarrow(win::kCodePageUtf8, wide);
}

// Runs the program headless for `seconds` and gives its log ("" after a
// failure when it could not start or wrote no log).
std::string RunAndReadLog(const std::string& seconds,
                          const std::string& program = solvenk::testing::program_path()) {
    const pid_t pid = Start(seconds, program);
    if (pid <= 0) {
        ADD_FAILURE() << "the program did not start";
        return {};
    }
    Wait(pid);
    const fs::path log = FindFile(solvenk::testing::TempHome(), "solvenk_1.log");
    if (log.empty()) ADD_FAILURE() << "the program wrote no log";
    return log.empty() ? std::string() : ReadLog(log);
}

void ExpectLines(const std::string& text, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(EndToEndTest, HeadlessRunStartsTheEntryScriptAndEndsCleanly) {
    const fs::path home = solvenk::testing::TempHome();
    // The first copy runs until it is asked to quit, so that it still holds
    // the lock while the second runs, however slow the machine.
    const pid_t first = Start("600");
    ASSERT_GT(first, 0);
    // The second copy starts once the first has started its log afresh and
    // holds the single-instance lock: once its entry script ran.
    fs::path log;
    ASSERT_TRUE(WaitUntil([&] {
        log = FindFile(home, "solvenk_1.log");
        return !log.empty() && ReadLog(log).find("trial: top") != std::string::npos;
    }));
    const std::string before_second = ReadLog(log);
    const pid_t second = Start("3");
    ASSERT_GT(second, 0);
    EXPECT_EQ(Wait(second), 0);
    EXPECT_EQ(ReadLog(log).rfind(before_second, 0), 0u) << "the second copy touched the log";

    // A termination signal is a quit request: the first copy ends as it
    // would at the end of its run.
    kill(first, SIGTERM);
    Wait(first);
    const std::string text = ReadLog(log);
    ExpectLines(text,
                {"Product:         ", "Locale:          ja-JP", "Time:            ",
                 "ExecutePath:     ", "WritePath:       ", "LogPath:         ", "[Information]",
                 "[DirectSound]", "[Direct3D]", "[Input]", "_global: initialized", "trial: top"});
    // The party, its items and its valet before and after the game data's
    // reset.
    ExpectLines(
        text,
        {"party: player 16777217 level 3 exp 70 youkon 12", "items: can equip 0, equipped true",
         "items: Wooden sword +2 worn by 16777217", "items: Herb stored; bag 2 storage 1",
         "party: after the reset: present false level 1 youkon 0 bag 0 storage 0",
         "valets: 16777473 joined true, goes along true, valets 1, level 1",
         "valets: after the reset 0"});
    // The variable reset at start-up runs before the entry script.
    EXPECT_LT(text.find("_global: initialized"), text.find("trial: top"));
    // The sample content holds every file start-up reads ("mainCursor.dat" too).
    EXPECT_EQ(text.find("File not found."), std::string::npos) << text;
    // The screenshot lies in "ss" beside the log, in the user folder.
    bool screenshot = false;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(log.parent_path() / "ss", ignored))
        screenshot = screenshot || entry.path().extension() == ".png";
    EXPECT_TRUE(screenshot);
    reset_registry_values_for_testing();
    std::int32_t safety = -1;
    ASSERT_TRUE(read_setting_dword("SafetyQuit", &safety));
    EXPECT_EQ(safety, 0);
}

// The libraries the program loads only when first used: the web engine
// (the launcher's news page) and the HTTP library (an exchange with a
// server) stay out of a start that shows neither, the update check of a
// first start included (its placeholder address is refused before any
// request).
TEST(EndToEndTest, AStartLoadsNeitherTheWebEngineNorTheHttpLibrary) {
    const fs::path home = solvenk::testing::TempHome();
    const pid_t pid = Start("600");
    ASSERT_GT(pid, 0);
    fs::path log;
    const bool started = WaitUntil([&] {
        log = FindFile(home, "solvenk_1.log");
        return !log.empty() && ReadLog(log).find("trial: top") != std::string::npos;
    });
    std::ifstream maps_file("/proc/" + std::to_string(pid) + "/maps");
    const std::string maps{std::istreambuf_iterator<char>(maps_file), {}};
    kill(pid, SIGTERM);
    Wait(pid);
    ASSERT_TRUE(started);
    // The first start's network question took its default answer, yes.
    EXPECT_NE(ReadLog(log).find("Connect failed("), std::string::npos);
    ASSERT_NE(maps.find("libSDL2"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libwebkit2gtk"), std::string::npos);
    EXPECT_EQ(maps.find("libcurl"), std::string::npos);
}

// The seams the program's start-up may leave empty, each with the subsystem
// that will fill it. Any other empty seam is a wiring fault.
const std::map<std::string, std::string> kUnbuiltSeams = {};

TEST(EndToEndTest, StartUpLeavesOnlySeamsOfSubsystemsNotBuiltYet) {
    const std::string text = RunAndReadLog("1");
    const std::string prefix = "Seam not registered: ";
    std::set<std::string> empty;
    for (std::size_t at = text.find(prefix); at != std::string::npos;
         at = text.find(prefix, at + 1)) {
        const std::size_t begin = at + prefix.size();
        empty.insert(text.substr(begin, text.find('\r', begin) - begin));
    }
    for (const std::string& name : empty)
        EXPECT_TRUE(kUnbuiltSeams.contains(name)) << "empty seam: " << name;
    for (const auto& [name, subsystem] : kUnbuiltSeams)
        EXPECT_TRUE(empty.contains(name))
            << name << " is filled now: take it off the list (" << subsystem << ")";
}

// An entry script that never returns: at the run time the script is stopped
// with a script error, and the shut-down runs and clears the running mark.
// The program folder holds the script loose and no archive.
TEST(EndToEndTest, EndlessEntryScriptEndsAtTheRunTime) {
    const fs::path home = solvenk::testing::TempHome();
    const fs::path program = home / "program";
    fs::create_directories(program / "script");
    std::error_code error;
    fs::create_hard_link(solvenk::testing::program_path(), program / "solvenk", error);
    if (error) fs::copy_file(solvenk::testing::program_path(), program / "solvenk");
    std::ofstream(program / "script" / "trial.scb", std::ios::binary)
        << "function _trial_jump_(label)\n  print(\"trial: \" .. label)\n  while true do "
           "end\nend\n";

    ExpectLines(
        RunAndReadLog("1", (program / "solvenk").string()),
        {"trial: top",
         "script/LuaScript : calling function<_trial_jump_> : SCRIPT RUNTIME ERROR : ",
         "the script was stopped: the program is ending", "MountPacks:FindFirstFile: error. 2 "});
    reset_registry_values_for_testing();
    std::int32_t safety = -1;
    ASSERT_TRUE(read_setting_dword("SafetyQuit", &safety));
    EXPECT_EQ(safety, 0);
}

// A full screen chosen on the launcher's settings page takes effect at the
// next start: the device is made in full screen.
TEST(EndToEndTest, StoredFullScreenTakesEffectAtTheNextStart) {
    write_registry_dword(0, L"main", "ConnectNetwork");
    write_registry_dword(1, L"main", "Fullscreen");
    win::FlushRegistryStore();
    reset_registry_values_for_testing();
    const std::string text = RunAndReadLog("1");
    ExpectLines(text, {"Changed fullscreen mode: ", "trial: top"});
    // A 32-bit back buffer: the device's abilities were known before the
    // present parameters were composed.
    const std::size_t mode = text.find("Changed fullscreen mode: ");
    EXPECT_NE(text.substr(mode, text.find('\r', mode) - mode).find("x32:"), std::string::npos);
    // Network use is off: no update check was tried.
    EXPECT_EQ(text.find("Connect failed"), std::string::npos) << text;
}

// The settings store is read before the log starts; what went wrong with it
// still reaches the log, and the unreadable file is kept.
TEST(EndToEndTest, BrokenSettingsStoreIsLoggedAndKept) {
    const fs::path store = win::RegistryStorePath();
    fs::create_directories(store.parent_path());
    const std::string garbage(40, 'Z');
    std::ofstream(store, std::ios::binary) << garbage;

    ExpectLines(RunAndReadLog("0.5"), {"RegistryStore:read: error. 11 ",
                                       "RegistryStore: the unreadable store is kept as "});
    fs::path bad = store;
    bad += ".bad";
    std::ifstream in(bad, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

}  // namespace
