// The real program on an X display, driven as a player would with xdotool:
// the menu bar's first menu opens on Alt alone and leads to the version
// dialog, and F1 puts the text editor in the game's place, whose text is in
// the memo afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/tests/program_process.h"
#include "core/registry_values.h"
#include "platform/win/code_page.h"
#include "platform/win/registry.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_server.h"

namespace {

namespace fs = std::filesystem;

// Window names as the X server holds them (narrow literals here are code
// page 932).
std::string Utf8(const wchar_t* text) {
    return win::ToNarrow(win::kCodePageUtf8, text);
}

// Runs xdotool on the test's display (at most 20 seconds) and gives its
// output; `ok` is false when it failed.
std::string XDo(const std::string& arguments, bool* ok = nullptr) {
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

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The visible windows whose name matches `name` (a regular expression).
std::vector<std::string> Windows(const std::string& name) {
    return Words(XDo("search --onlyvisible --name '" + name + "'"));
}

// Every visible window, named or not (the editor has no name).
std::vector<std::string> AllWindows() {
    return Words(XDo("search --onlyvisible --class '.'"));
}

// Polls until `done` holds, for at most 20 seconds.
template <typename Predicate>
bool WaitUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The newest visible window named `name`, once there is one; empty after
// 20 seconds.
std::string WaitForWindow(const std::string& name) {
    std::vector<std::string> found;
    WaitUntil([&] { return !(found = Windows(name)).empty(); });
    return found.empty() ? std::string() : found.back();
}

pid_t StartOnDisplay() {
    return program_process::Start(
        {"DISPLAY=" + solvenk::testing::XServerDisplay(), "NO_AT_BRIDGE=1", "SDL_AUDIODRIVER=dummy",
         "SOLVENK_RUN_SECONDS=40", "SOLVENK_HOME=" + solvenk::testing::TempHome().string()},
        SOLVENK_EXE);
}

// Gives `window` the keyboard (there is no window manager) and sends keys.
void Keys(const std::string& window, const std::string& keys) {
    XDo("windowfocus " + window);
    XDo("key " + keys);
}

// Gives the game's top level the keyboard and waits until it has passed it
// on to the game inside, which then takes keys.
void GameKeys(const std::string& game, const std::string& keys) {
    XDo("windowfocus " + game);
    WaitUntil([&] { return XDo("getwindowfocus") != game + "\n"; });
    XDo("key " + keys);
}

// Whether the test's X server runs and xdotool is there to drive it.
bool HaveDesktop() {
    bool have_xdotool = false;
    XDo("version", &have_xdotool);
    return !solvenk::testing::XServerDisplay().empty() && have_xdotool;
}

// The launcher, named after the program (the game's window is named in a
// property a search by name does not read): Return starts the game once its
// start button is enabled, which closes the launcher. False when it did not
// open or did not close.
bool StartFromLauncher() {
    const std::string launcher = WaitForWindow("^solvenk$");
    if (launcher.empty()) return false;
    // The game's own top level takes the same name once it shows: only the
    // launcher's window going away counts.
    return WaitUntil([&] {
        Keys(launcher, "Return");
        const std::vector<std::string> named = Windows("^solvenk$");
        return std::find(named.begin(), named.end(), launcher) == named.end();
    });
}

// Starts the program, answers the first start's network question with its
// default (Enter), starts the game from the launcher and gives the game's
// window: the visible one named after
// the program (SDL names it in a property that a search by name does not
// read). Empty when a step failed; `pid` is the program's, 0 when it did
// not start.
std::string StartGame(pid_t* pid) {
    *pid = StartOnDisplay();
    if (*pid <= 0) return {};
    const std::string question = WaitForWindow(Utf8(L"^確認$"));
    if (question.empty()) return {};
    Keys(question, "Return");
    if (!WaitUntil([] { return Windows(Utf8(L"^確認$")).empty(); })) return {};
    if (!StartFromLauncher()) return {};
    std::string game;
    WaitUntil([&] {
        for (const std::string& window : AllWindows())
            if (XDo("getwindowname " + window) == "solvenk\n") game = window;
        return !game.empty();
    });
    return game;
}

TEST(DesktopRunTest, MenuShowsTheVersionDialogAndTheEditorKeepsWhatWasTyped) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    pid_t pid = 0;
    const std::string game = StartGame(&pid);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    const std::size_t before = AllWindows().size();
    XDo("mousemove --window " + game + " 100 100");
    // Alt alone opens the bar's first menu; Left goes round to the last,
    // Help, where "a" is the version dialog.
    GameKeys(game, "Alt_L");
    ASSERT_TRUE(WaitUntil([&] { return AllWindows().size() > before; }));
    XDo("key Left");
    XDo("key a");
    const std::string about = WaitForWindow(Utf8(L"について$"));
    ASSERT_FALSE(about.empty()) << "the version dialog did not open";
    Keys(about, "Return");
    ASSERT_TRUE(WaitUntil([] { return Windows(Utf8(L"について$")).empty(); }));

    // F1: the text editor takes the game's place in its window, which takes
    // the editor's title; the typing goes to the editor.
    const std::string editor_title = Utf8(L"無題 - メモ帳");
    GameKeys(game, "F1");
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowname " + game) == editor_title + "\n"; }));
    // The keyboard comes back from the game inside to the top level, for the
    // editor; keys typed before that would still reach the game.
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowfocus") == game + "\n"; }));
    XDo("type hello");
    XDo("key F1");
    // The restore question, captioned as the editor; Alt+Y answers Yes and
    // the window is the game's again.
    std::string restore;
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string& window : Windows("^" + editor_title + "$"))
            if (window != game) restore = window;
        return !restore.empty();
    }));
    Keys(restore, "alt+y");
    ASSERT_TRUE(WaitUntil([&] { return Windows("^" + editor_title + "$").empty(); }));
    EXPECT_EQ(XDo("getwindowname " + game), "solvenk\n");

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    fs::path memo;
    for (const auto& entry : fs::recursive_directory_iterator(solvenk::testing::TempHome()))
        if (entry.path().filename() == "memo.txt") memo = entry.path();
    ASSERT_FALSE(memo.empty());
    std::ifstream in(memo, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, std::string("\xFF\xFEh\0e\0l\0l\0o\0", 12));
}

// Presses the settings dialog's close button (at 387..471, 373..396).
void CloseSettings(const std::string& dialog) {
    XDo("mousemove --window " + dialog + " 429 385 click 1");
}

// The settings keys: F7 opens the settings dialog (on its environment page)
// and F8 on the sound page, where a click on the music slider changes the
// music volume, which closing stores; the game runs on afterwards.
TEST(DesktopRunTest, SettingsKeysOpenTheDialogAndTheMusicSliderIsStored) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    pid_t pid = 0;
    const std::string game = StartGame(&pid);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    XDo("mousemove --window " + game + " 100 100");

    const std::string title = Utf8(L"^環境設定$");
    GameKeys(game, "F7");
    std::string dialog = WaitForWindow(title);
    ASSERT_FALSE(dialog.empty()) << "F7 opened nothing";
    CloseSettings(dialog);
    ASSERT_TRUE(WaitUntil([&] { return Windows(title).empty(); }));

    GameKeys(game, "F8");
    dialog = WaitForWindow(title);
    ASSERT_FALSE(dialog.empty()) << "F8 opened nothing";
    // The music slider's trough on the sound page, three fifths along: the
    // page lies at (12, 53) of the dialog; without background voices the
    // slider's row starts 64 pixels down it, the trough below the value.
    XDo("mousemove --window " + dialog + " 273 147 click 1");
    CloseSettings(dialog);
    ASSERT_TRUE(WaitUntil([&] { return Windows(title).empty(); }));
    // The game takes keys again: F8 opens the dialog once more.
    GameKeys(game, "F8");
    dialog = WaitForWindow(title);
    ASSERT_FALSE(dialog.empty()) << "the game did not resume";
    CloseSettings(dialog);
    ASSERT_TRUE(WaitUntil([&] { return Windows(title).empty(); }));

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    reset_registry_values_for_testing();
    std::int32_t music = -1;
    ASSERT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, "MusicVolume",
                                    reinterpret_cast<win::Dword*>(&music)));
    EXPECT_GT(music, 35);
    EXPECT_LT(music, 90);
}

// Escape on the launcher leaves: the program ends without starting the
// game, so the crash mark is never written.
TEST(DesktopRunTest, EscapeOnTheLauncherEndsTheProgram) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    // Network use chosen before: no question comes first.
    write_registry_dword(0, L"main", "ConnectNetwork");
    win::FlushRegistryStore();
    const pid_t pid = StartOnDisplay();
    ASSERT_GT(pid, 0);
    const std::string launcher = WaitForWindow("^solvenk$");
    ASSERT_FALSE(launcher.empty()) << "the launcher did not open";
    Keys(launcher, "Escape");
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the program did not end";
    reset_registry_values_for_testing();
    EXPECT_EQ(registry_value_exists(L"main", "SafetyQuit"), 0);
}

}  // namespace
