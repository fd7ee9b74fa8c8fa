// The real program on an X display, driven as a player would with xdotool:
// the menu bar's first menu opens on Alt alone and leads to the version
// dialog, F1 puts the text editor in the game's place, whose text is in the
// memo afterwards, and the settings dialog takes the pointer, with the
// explanation balloons of its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main/tests/desktop_session.h"
#include "core/registry_values.h"
#include "platform/win/registry.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace desktop_session;

// Gives the game the keyboard and presses `keys` until `done` holds, again
// (at the doubling intervals of RepeatedPress) while `untouched` says that
// nothing has come of the presses yet: the game's window drops keys for a
// moment after it has the keyboard (the window system hands it on to the
// window a little after the server does, later still on a loaded machine).
template <typename Done, typename Untouched>
bool PressInGameUntil(const std::string& game, const std::string& keys, Done done,
                      Untouched untouched) {
    FocusGame(game);
    RepeatedPress press(keys);
    return WaitUntil([&] {
        if (done()) return true;
        if (untouched()) press();
        return false;
    });
}

// As above, for keys whose outcome shows at once and whole.
template <typename Done>
bool PressInGameUntil(const std::string& game, const std::string& keys, Done done) {
    return PressInGameUntil(game, keys, done, [&] { return !done(); });
}

// Whether the window shows a drawn picture on the screen: its pixels have
// light and dark, and colours of text among them.
bool Drawn(const std::string& window) {
    const Geometry at = GeometryOf(window);
    const solvenk::testing::ScreenPicture picture =
        solvenk::testing::GrabScreen(at.x, at.y, at.width, at.height);
    std::set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    std::size_t light = 0;
    for (std::uint32_t p : picture.pixels)
        light += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255) > 384;
    return colours.size() > 4 && light > picture.pixels.size() / 2;
}

// Whether the middle of the window shows the text editor's page: nearly all
// of it white.
bool EditorPageShown(const std::string& window) {
    const Geometry at = GeometryOf(window);
    const solvenk::testing::ScreenPicture middle = solvenk::testing::GrabScreen(
        at.x + at.width / 2 - 50, at.y + at.height / 2 - 50, /*width=*/100, /*height=*/100);
    std::size_t white = 0;
    for (std::uint32_t p : middle.pixels)
        white += (p >> 16 & 255) > 230 && (p >> 8 & 255) > 230 && (p & 255) > 230;
    return !middle.pixels.empty() && white > middle.pixels.size() * 9 / 10;
}

// The newest visible window that is not among `before` (a menu's, not the
// one-pixel window it opens beside); empty when there is none.
std::string NewWindow(const std::vector<std::string>& before) {
    std::string found;
    for (const std::string& window : AllWindows())
        if (std::find(before.begin(), before.end(), window) == before.end()) found = window;
    return found;
}

// Waits until the newest window that is not among `before` shows drawn,
// asking again each time, since a menu's own window may map after the
// one-pixel window beside it. `popup` is that window at the end (empty when
// none showed); `while_none` runs on each look that finds none.
template <typename WhileNone>
bool NewWindowDrawn(const std::vector<std::string>& before, std::string& popup,
                    WhileNone while_none) {
    return WaitUntil([&] {
        popup = NewWindow(before);
        if (popup.empty()) {
            while_none();
            return false;
        }
        return Drawn(popup);
    });
}

TEST(DesktopRunTest, MenuShowsTheVersionDialogAndTheEditorKeepsWhatWasTyped) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    Program program;
    const std::string game = StartGame(program);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    const std::vector<std::string> before = AllWindows();
    XDo("mousemove --window " + game + " 100 100");
    // Alt alone opens the bar's first menu; Left goes round to the last,
    // Help, where "a" is the version dialog. Alt is pressed again only while
    // no menu shows, since a second Alt closes one still being drawn.
    FocusGame(game);
    RepeatedPress alt("Alt_L");
    std::string popup;
    const bool drawn = NewWindowDrawn(before, popup, alt);
    ASSERT_FALSE(popup.empty()) << "Alt alone opened no menu";
    EXPECT_TRUE(drawn) << "the pop-up over the game is blank";
    XDo("key Left");
    XDo("key a");
    const std::string about = WaitForWindow(Utf8(L"について$"));
    ASSERT_FALSE(about.empty()) << "the version dialog did not open";
    Keys(about, "Return");
    ASSERT_TRUE(WaitUntil([] { return Windows(Utf8(L"について$")).empty(); }));

    // F1: the text editor takes the game's place in its window, which takes
    // the editor's title; the typing goes to the editor. F1 is pressed once,
    // with the keyboard on the game: it toggles, and a second press that a
    // slow game reads after the first would reach the editor and ask to go
    // back to the game.
    const std::string editor_title = Utf8(L"無題 - メモ帳");
    FocusGame(game);
    XDo("key F1");
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowname " + game) == editor_title + "\n"; }))
        << "F1 did not bring the editor";
    // The keyboard comes back from the game inside to the top level, for the
    // editor; keys typed before that would still reach the game.
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowfocus") == game + "\n"; }));
    // The editor's white page shows in the window's middle before the typing
    // starts: keys that come while the window still holds the game's place
    // have no editor to go to.
    ASSERT_TRUE(WaitUntil([&] { return EditorPageShown(game); })) << "the editor did not show";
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

    program.End();
    fs::path memo;
    for (const auto& entry : fs::recursive_directory_iterator(solvenk::testing::TempHome()))
        if (entry.path().filename() == "memo.txt") memo = entry.path();
    ASSERT_FALSE(memo.empty());
    std::ifstream in(memo, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, std::string("\xFF\xFEh\0e\0l\0l\0o\0", 12));
}

// Starts the window manager for a test's run with one, where installed;
// false when the test should skip.
bool ManagedAsAsked(bool managed, std::optional<solvenk::testing::WindowManager>& manager) {
    if (!managed) return true;
    if (!solvenk::testing::WindowManagerInstalled()) return false;
    manager.emplace();
    return true;
}

// Whether the game's own window is still shown inside its top level, as
// before full screen.
bool StillInItsTopLevel(const std::string& game, unsigned long own) {
    const std::vector<unsigned long> held =
        solvenk::testing::ClassedWindowsInside(std::stoul(game));
    return std::find(held.begin(), held.end(), own) != held.end();
}

// Alt+Enter gives the game's window the whole screen, out of its top level
// with the menu bar; there Alt alone opens the pop-up menu, which draws its
// items over the game and closes on Escape. With and without a window
// manager.
class DesktopFullScreenTest : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopFullScreenTest, AltAloneOpensThePopupWithItsItemsDrawn) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    std::optional<solvenk::testing::WindowManager> manager;
    if (!ManagedAsAsked(GetParam(), manager))
        GTEST_SKIP() << "needs openbox for the run with a window manager";
    if (manager) {
        ASSERT_TRUE(manager->running()) << "the window manager did not start";
    }
    Program program;
    const std::string game = StartGame(program);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    const std::vector<unsigned long> inside =
        solvenk::testing::ClassedWindowsInside(std::stoul(game));
    ASSERT_EQ(inside.size(), 1u) << "the game's own window is not in its top level";
    const std::string screen = std::to_string(inside[0]);
    XDo("mousemove --window " + game + " 100 100");
    // Full screen, the window lies at the screen's corner, out of the top
    // level, which goes.
    ASSERT_TRUE(PressInGameUntil(
        game, "alt+Return",
        [&] {
            const std::vector<std::string> shown = AllWindows();
            const Geometry at = GeometryOf(screen);
            return std::find(shown.begin(), shown.end(), game) == shown.end() &&
                   std::find(shown.begin(), shown.end(), screen) != shown.end() && at.x == 0 &&
                   at.y == 0;
        },
        [&] { return StillInItsTopLevel(game, inside[0]); }))
        << "the game did not go full screen";
    // The keyboard goes with it.
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowfocus") == screen + "\n"; }))
        << "the full screen has no keyboard";
    // The pointer in the middle, away from the top edge, which opens the
    // pop-up as well.
    const Geometry full = GeometryOf(screen);
    PointerTo(full.width / 2, full.height / 2);
    // Alt is pressed again only while no pop-up shows, since a second Alt
    // closes a pop-up that a loaded machine is still drawing.
    const std::vector<std::string> before = AllWindows();
    std::string popup;
    RepeatedPress alt("Alt_L");
    const bool drawn = NewWindowDrawn(before, popup, alt);
    ASSERT_FALSE(popup.empty()) << "Alt alone opened no pop-up";
    EXPECT_TRUE(drawn) << "a blank pop-up";
    const solvenk::testing::ScreenPicture picture = solvenk::testing::GrabScreen();
    solvenk::testing::SaveTestPng(
        picture.pixels.data(), picture.width, picture.height,
        GetParam() ? "full_screen_popup_managed.png" : "full_screen_popup.png");
    RepeatedPress escape("Escape");
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> now = AllWindows();
        if (std::find(now.begin(), now.end(), popup) == now.end()) return true;
        escape();
        return false;
    })) << "the pop-up stayed";
}

// How many of two grabs' pixels differ clearly (in any channel by more than
// 48), of one size.
std::size_t ClearlyDifferent(const solvenk::testing::ScreenPicture& a,
                             const solvenk::testing::ScreenPicture& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255)) > 48) {
                ++count;
                break;
            }
    return count;
}

// The rectangle "x,y wxh" around the pixels `ClearlyDifferent` counts, to
// tell a glowing button from a picture drawn at another scale.
std::string ClearlyDifferentBounds(const solvenk::testing::ScreenPicture& a,
                                   const solvenk::testing::ScreenPicture& b) {
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x) {
            const std::uint32_t p = a.pixels[std::size_t(y) * a.width + x];
            const std::uint32_t q = b.pixels[std::size_t(y) * b.width + x];
            for (int shift : {0, 8, 16})
                if (std::abs(int(p >> shift & 255) - int(q >> shift & 255)) > 48) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    break;
                }
        }
    if (right < 0) return "no pixel";
    return std::to_string(left) + "," + std::to_string(top) + " " +
           std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
}

// Waits until the window `screen` shows the title at rest, as a person sees
// it once it has come in: the title was built (its script says so in the
// log) at least two seconds and thirty new frames ago. A frame moves the game
// on by at most a fifteenth of a second, so even a loaded machine's slow
// frames make two seconds of the game's time, well past the logo's drop and
// the buttons' swell. `rest` is the last look and `at` where the window lay.
bool WaitForTitleAtRest(const std::string& screen, Geometry& at,
                        solvenk::testing::ScreenPicture& rest) {
    if (!WaitUntil([] { return Logged("title: seen opening"); })) return false;
    // The window stays where it is for two seconds too: a window manager
    // may frame and move the top level a while after it shows.
    auto placed = std::chrono::steady_clock::now();
    int frames = 0;
    return WaitUntil([&] {
        const Geometry was = at;
        at = GeometryOf(screen);
        if (at.x != was.x || at.y != was.y || at.width != was.width || at.height != was.height)
            placed = std::chrono::steady_clock::now();
        solvenk::testing::ScreenPicture now =
            solvenk::testing::GrabScreen(at.x, at.y, at.width, at.height);
        frames += now.pixels != rest.pixels;
        rest = std::move(now);
        const std::set<std::uint32_t> colours(rest.pixels.begin(), rest.pixels.end());
        return at.width > 0 && colours.size() > 64 && frames >= 30 &&
               std::chrono::steady_clock::now() - placed >= std::chrono::seconds(2);
    });
}

// Alt+Enter twice: full screen and back, with and without a window manager.
// The window shows the game as it did before, inside its top level where it
// stood, at the window's own scale, read from the screen: the title's
// picture at rest (where only its fireflies drift) differs from the one
// before in few pixels.
class DesktopFullScreenRoundTripTest : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopFullScreenRoundTripTest, BackFromFullScreenTheWindowShowsThePictureAsBefore) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    std::optional<solvenk::testing::WindowManager> manager;
    if (!ManagedAsAsked(GetParam(), manager))
        GTEST_SKIP() << "needs openbox for the run with a window manager";
    if (manager) {
        ASSERT_TRUE(manager->running()) << "the window manager did not start";
    }
    Program program;
    const std::string game = StartGame(program);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    const std::vector<unsigned long> inside =
        solvenk::testing::ClassedWindowsInside(std::stoul(game));
    ASSERT_EQ(inside.size(), 1u) << "the game's own window is not in its top level";
    const std::string screen = std::to_string(inside[0]);
    // The pointer over a bare spot of the title, then off the window: the
    // start leaves it over the launcher's button, where a title button may
    // lie, which glows under it until the pointer moves elsewhere in the
    // window (leaving the window keeps the last spot). It rests near the
    // screen's lower right corner: off the window, and where the full-screen
    // game shows the title's bare corner, so a button the full screen puts
    // under it cannot glow on after the way back; away from the top edge
    // too, where it would open the full-screen pop-up, which takes the keys.
    const Geometry shown = GeometryOf(screen);
    PointerTo(shown.x + 100, shown.y + 400);
    const Geometry display = DisplayGeometry();
    PointerTo(display.width - 8, display.height - 8);
    ASSERT_TRUE(display.width - 8 >= shown.x + shown.width ||
                display.height - 8 >= shown.y + shown.height)
        << "the window reaches the screen's corner";
    Geometry at;
    solvenk::testing::ScreenPicture before;
    ASSERT_TRUE(WaitForTitleAtRest(screen, at, before)) << "the title is not drawn";
    solvenk::testing::SaveTestPng(
        before.pixels.data(), before.width, before.height,
        GetParam() ? "full_screen_before_managed.png" : "full_screen_before.png");
    // Full screen, the window lies at the screen's corner.
    ASSERT_TRUE(PressInGameUntil(
        game, "alt+Return",
        [&] {
            const Geometry full = GeometryOf(screen);
            return full.x == 0 && full.y == 0;
        },
        [&] { return StillInItsTopLevel(game, inside[0]); }))
        << "the game did not go full screen";
    ASSERT_TRUE(WaitUntil([&] { return XDo("getwindowfocus") == screen + "\n"; }));
    std::size_t changed = 0;
    solvenk::testing::ScreenPicture after;
    Geometry back;
    RepeatedPress alt_return("alt+Return");
    const bool same = WaitUntil([&] {
        back = GeometryOf(screen);
        // Alt+Enter again while the game stays full screen.
        if (back.x == 0 && back.y == 0) alt_return();
        // Where it stood, at its size.
        if (back.x != at.x || back.y != at.y || back.width != at.width || back.height != at.height)
            return false;
        // Inside its top level again, under the menu bar.
        if (!StillInItsTopLevel(game, inside[0])) return false;
        after = solvenk::testing::GrabScreen(back.x, back.y, back.width, back.height);
        changed = ClearlyDifferent(before, after);
        return after.pixels.size() == before.pixels.size() && changed < before.pixels.size() / 20;
    });
    if (!after.pixels.empty())
        solvenk::testing::SaveTestPng(
            after.pixels.data(), after.width, after.height,
            GetParam() ? "full_screen_back_managed.png" : "full_screen_back.png");
    EXPECT_TRUE(same) << "at " << back.x << "," << back.y << " " << back.width << "x" << back.height
                      << " (before at " << at.x << "," << at.y << "), " << changed << " of "
                      << before.pixels.size()
                      << " pixels differ from the picture before full screen, within "
                      << ClearlyDifferentBounds(before, after);
}

INSTANTIATE_TEST_SUITE_P(WithoutAWindowManager, DesktopFullScreenTest, ::testing::Values(false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Managed" : "Bare";
                         });

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DesktopFullScreenRoundTripTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Managed" : "Bare";
                         });

// Presses the settings dialog (`title`)'s close button (at 387..471,
// 373..396) until the dialog goes: a click made before the dialog has
// settled where it shows, or before it takes the pointer, is lost.
bool CloseSettings(const std::string& dialog, const std::string& title) {
    Repeated click("mousemove --window " + dialog + " 429 385 click 1");
    return WaitUntil([&] {
        if (Windows(title).empty()) return true;
        click();
        return false;
    });
}

// Opens the settings dialog (`title`) by `key` in the game; the dialog's
// window, empty when none showed.
std::string SettingsByKey(const std::string& game, const std::string& key,
                          const std::string& title) {
    std::string dialog;
    PressInGameUntil(game, key, [&] {
        const std::vector<std::string> found = Windows(title);
        dialog = found.empty() ? std::string() : found.back();
        return !dialog.empty();
    });
    return dialog;
}

// The settings keys: F7 opens the settings dialog (on its environment page)
// and F8 on the sound page, where a click on the music slider changes the
// music volume, which closing stores; the game runs on afterwards.
TEST(DesktopRunTest, SettingsKeysOpenTheDialogAndTheMusicSliderIsStored) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    Program program;
    const std::string game = StartGame(program);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    XDo("mousemove --window " + game + " 100 100");

    const std::string title = Utf8(L"^環境設定$");
    std::string dialog = SettingsByKey(game, "F7", title);
    ASSERT_FALSE(dialog.empty()) << "F7 opened nothing";
    ASSERT_TRUE(CloseSettings(dialog, title)) << "the settings dialog stayed";

    dialog = SettingsByKey(game, "F8", title);
    ASSERT_FALSE(dialog.empty()) << "F8 opened nothing";
    // The music slider's trough on the sound page, three fifths along: the
    // page lies at (12, 53) of the dialog; without background voices the
    // slider's row starts 64 pixels down it and is 22 high.
    XDo("mousemove --window " + dialog + " 273 128 click 1");
    ASSERT_TRUE(CloseSettings(dialog, title)) << "the settings dialog stayed";
    // The game takes keys again: F8 opens the dialog once more.
    dialog = SettingsByKey(game, "F8", title);
    ASSERT_FALSE(dialog.empty()) << "the game did not resume";
    ASSERT_TRUE(CloseSettings(dialog, title)) << "the settings dialog stayed";

    program.End();
    reset_registry_values_for_testing();
    std::int32_t music = -1;
    ASSERT_TRUE(read_registry_dword(L"main", win::kHkeyCurrentUser, "MusicVolume",
                                    reinterpret_cast<win::Dword*>(&music)));
    EXPECT_GT(music, 35);
    EXPECT_LT(music, 90);
}

// Held over a slider of the settings dialog, the pointer brings up the
// slider's explanation balloon, and leaving the slider takes it away; with
// and without a window manager.
class DesktopBalloonTest : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopBalloonTest, ThePointerOverASliderShowsItsExplanationBalloon) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    std::optional<solvenk::testing::WindowManager> manager;
    if (GetParam()) {
        if (!solvenk::testing::WindowManagerInstalled())
            GTEST_SKIP() << "needs openbox for the run with a window manager";
        manager.emplace();
        ASSERT_TRUE(manager->running()) << "the window manager did not start";
    }
    Program program;
    const std::string game = StartGame(program);
    ASSERT_FALSE(game.empty()) << "the game did not start";
    XDo("mousemove --window " + game + " 100 100");
    const std::string title = Utf8(L"^環境設定$");
    const std::string dialog = SettingsByKey(game, "F8", title);
    ASSERT_FALSE(dialog.empty()) << "F8 opened nothing";
    // Over the music slider (see the test above), moving a little as a
    // hand does.
    const std::string balloon = Utf8(L"^音楽の音量を調整します。$");
    ASSERT_TRUE(WaitUntil([&] {
        XDo("mousemove --window " + dialog + " 250 128");
        XDo("mousemove --window " + dialog + " 252 129");
        return !Windows(balloon).empty();
    })) << "no balloon over the slider";
    XDo("mousemove --window " + dialog + " 250 30");
    EXPECT_TRUE(WaitUntil([&] {
        XDo("mousemove --window " + dialog + " 252 31");
        return Windows(balloon).empty();
    })) << "the balloon stayed";
    ASSERT_TRUE(CloseSettings(dialog, title)) << "the settings dialog stayed";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, DesktopBalloonTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Managed" : "Bare";
                         });

// Escape on the launcher leaves: the program ends without starting the
// game, so the crash mark is never written.
TEST(DesktopRunTest, EscapeOnTheLauncherEndsTheProgram) {
    if (!HaveDesktop()) GTEST_SKIP() << "needs Xvfb and xdotool";
    // Network use chosen before: no question comes first.
    write_registry_dword(0, L"main", "ConnectNetwork");
    win::FlushRegistryStore();
    Program program;
    ASSERT_TRUE(program.started());
    const std::string launcher = WaitForWindow("^solvenk$");
    ASSERT_FALSE(launcher.empty()) << "the launcher did not open";
    Keys(launcher, "Escape");
    ASSERT_TRUE(WaitUntil([&] { return program.Ended(); })) << "the program did not end";
    reset_registry_values_for_testing();
    EXPECT_EQ(registry_value_exists(L"main", "SafetyQuit"), 0);
}

}  // namespace
