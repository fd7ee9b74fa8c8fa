// The display loader over displays of the test's choosing: the offered
// modes, their order and labels, the chosen entry, and what the display
// commands of the start-up settings page store.
#include "app/display_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup_page.h"
#include "app/tests/launcher_fixture.h"
#include "app/tests/shell_fakes.h"
#include "platform/ui/popup_menu.h"

namespace {

using app_testing::Display;
using app_testing::FakeDisplay;

std::vector<std::string> Labels(const app::mode_list_t& list) {
    return list.labels;
}

// Windowed requests over one display each. The suffix "標準より縦に長い" (taller than standard) goes to
// 4:3 sizes such as 800 x 600, and "フルスクリーン不可" (no full screen) to a size that is not among the
// display's modes.
TEST(ModeListTest, OffersChoosesAndLabelsModes) {
    const gpu::DisplayOutput wide =
        Display(1366, 768, {{800, 600}, {1024, 768}, {1280, 720}, {1366, 768}});
    const gpu::DisplayOutput small = Display(1024, 768, {{640, 480}, {800, 600}, {1024, 768}});
    const gpu::DisplayOutput large = Display(1920, 1080, {{800, 600}, {1920, 1080}});
    struct Case {
        const char* name;
        std::vector<gpu::DisplayOutput> displays;
        app::mode_request_t request;
        std::vector<std::string> labels;  // code page 932
        std::string chosen;
    };
    // A windowed request: only the size varies, while refresh rate and adapter stay 0.
    const auto window = [](std::uint32_t w, std::uint32_t h) {
        return app::mode_request_t{false, w, h, 0, 0, gpu::kFmtX8R8G8B8};
    };
    // 1366 x 768 is a hair wider than 16:9 (1366 * 9 = 12294 against 768 * 16 = 12288) and still
    // gets no mark. The same display has a 1024 x 768 mode that is left out: it is as tall as the
    // desktop without being the desktop's size. A request for 1600 x 900 falls to 1280 x 720, the
    // next entry below it, while 700 x 500 has no entry below it and ends at the desktop size.
    const Case cases[] = {
        {"a 1366 x 768 desktop offers 1280 x 720 and itself, not marked wider",
         {wide},
         window(1280, 720),
         {" 800 x  600（標準より縦に長い）", "1280 x  720", "1366 x  768"},
         "1280 x  720"},
        {"a 1024 x 768 desktop lowers a stored 1280 x 720 to 800 x 600",
         {small},
         window(1280, 720),
         {" 640 x  480（標準より縦に長い）", " 800 x  600（標準より縦に長い）",
          "1024 x  768（標準より縦に長い）"},
         " 800 x  600（標準より縦に長い）"},
        {"a size without a full-screen mode is marked, the largest below is chosen",
         {large},
         window(1600, 900),
         {" 800 x  600（標準より縦に長い）", "1280 x  720（フルスクリーン不可）", "1920 x 1080"},
         "1280 x  720（フルスクリーン不可）"},
        {"a size larger than every entry takes the desktop",
         {large},
         window(700, 500),
         {" 800 x  600（標準より縦に長い）", "1280 x  720（フルスクリーン不可）", "1920 x 1080"},
         "1920 x 1080"},
    };
    for (const Case& c : cases) {
        const app::mode_list_t list = app::BuildModeList(c.displays, c.request);
        EXPECT_EQ(Labels(list), c.labels) << c.name;
        // Must stop the test here: a selection of -1 turned into an unsigned index would read far
        // outside the labels.
        ASSERT_GE(list.selected, 0) << c.name;
        EXPECT_EQ(list.labels[static_cast<std::size_t>(list.selected)], c.chosen) << c.name;
    }
}

// Entries of both adapters are merged and sorted by width, then height, then refresh rate, so "#2"
// can stand before "#1". 640 x 480 drops out for being below 800 x 600, and the 1600 x 900 mode
// because its pixel format is not the requested one.
TEST(ModeListTest, FullScreenModesSortAcrossAdaptersAndSplitTheBestButton) {
    gpu::DisplayOutput first = Display(1920, 1080, {{1920, 1080}, {640, 480}, {1280, 720}});
    // The same size at a second rate: it must become an entry of its own, after the 60 Hz one.
    first.modes.push_back({1280, 720, 75, gpu::kFmtX8R8G8B8});
    first.modes.push_back({1600, 900, 60, gpu::kFmtR5G6B5});
    // The second monitor is 1280 x 1024: its 1920 x 1080 mode does not fit.
    const gpu::DisplayOutput second =
        Display(1280, 1024, {{1280, 1024}, {1920, 1080}, {1024, 768}}, 1920);
    const app::mode_request_t request{true, 1280, 720, 75, 0, gpu::kFmtX8R8G8B8};
    const app::mode_list_t list = app::BuildModeList(std::vector{first, second}, request);
    EXPECT_EQ(Labels(list), (std::vector<std::string>{
                                "#2  1024 x  768 60Hz（標準より縦に長い）",
                                "#1  1280 x  720 60Hz",
                                "#1  1280 x  720 75Hz",
                                "#2  1280 x 1024 60Hz（標準より縦に長い）",
                                "#1  1920 x 1080 60Hz",
                            }));
    // The rate decides between the two 1280 x 720 entries: 75 Hz is the third row, index 2.
    EXPECT_EQ(list.selected, 2);
    EXPECT_TRUE(list.split);
    // Adapters are counted from 0 here but from 1 in the labels, so index 1 is "#2". Its best mode
    // is 1280 x 1024, since the larger 1920 x 1080 does not fit that monitor.
    EXPECT_EQ(app::BestFullScreenMode(std::vector{first, second}, 1, gpu::kFmtX8R8G8B8),
              (app::display_mode_entry_t{1280, 1024, 60, gpu::kFmtX8R8G8B8, 1}));

    // One adapter: no number, no split; a 16-bit back buffer offers its modes only.
    const app::mode_list_t single =
        app::BuildModeList(std::vector{first}, {true, 1600, 900, 0, 0, gpu::kFmtR5G6B5});
    EXPECT_EQ(Labels(single), std::vector<std::string>{"1600 x  900 60Hz"});
    EXPECT_FALSE(single.split);

    // Nothing of at least 800 x 600: the list is empty.
    const app::mode_list_t none = app::BuildModeList(std::vector{Display(1024, 768, {{640, 480}})},
                                                     {true, 1024, 768, 0, 0, gpu::kFmtX8R8G8B8});
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.selected, -1);
}

class DisplayLoaderTest : public app_testing::LauncherTestBase {};

// One display is present, so a stored adapter of 3 is out of range. The stored 75 Hz goes together
// with it: the setting becomes 0, and the present choice takes the desktop's 60 Hz. No page is
// open, hence the null handle.
TEST_F(DisplayLoaderTest, AnAdapterBeyondTheCountReadsAsTheFirstAtTheDesktopRate) {
    FakeDisplay display({Display(1280, 720, {{1280, 720}, {800, 600}})});
    write_registry_dword(3, L"main", "DisplayAdapter");
    write_registry_dword(75, L"main", "RefreshRate");
    // Only the store is written, not settings_values(). The choice below is full screen all the
    // same, so the loader reads this value from the store itself.
    write_registry_dword(1, L"main", "Fullscreen");
    app::load_display_settings(nullptr);
    EXPECT_EQ(settings_values().DisplayAdapter, 0);
    EXPECT_EQ(settings_values().RefreshRate, 0);
    ASSERT_EQ(display.choices.size(), 1u);
    const app::present_choice_t& choice = display.choices.back();
    EXPECT_FALSE(choice.windowed);
    EXPECT_EQ(choice.adapter, 0u);
    EXPECT_EQ(choice.fullscreen_refresh_rate, 60u);
    EXPECT_EQ(choice.back_buffer_format, gpu::kFmtX8R8G8B8);
    EXPECT_EQ(app::display_state().screen_width, 1280u);
    // Nothing was stored: the values read stay as they were.
    EXPECT_EQ(Stored("DisplayAdapter"), 3);
}

TEST_F(DisplayLoaderTest, AStoredFullcolorOfZeroKeepsThe32BitBackBuffer) {
    FakeDisplay display({Display(1280, 720, {{1280, 720}, {800, 600}})});
    write_registry_dword(0, L"main", "Fullcolor");
    write_registry_dword(1, L"main", "Fullscreen");
    // Brings the stored 0 into the settings before the load, so that the loader meets it there as
    // it would after a normal start.
    read_settings_values(settings_values());
    app::load_display_settings(nullptr);
    ASSERT_EQ(display.choices.size(), 1u);
    EXPECT_EQ(display.choices.back().back_buffer_format, gpu::kFmtX8R8G8B8);
}

// With nothing stored, the page starts in window mode at 1280 x 720. The second half reloads the
// open page under a display that offers no usable mode.
TEST_F(DisplayLoaderTest, PageShowsTheListOrItsEmptyText) {
    FakeDisplay display({Display(1366, 768, {{800, 600}, {1280, 720}})});
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Selected(page, app::kResolutionCombo), "1280 x  720");
    // One display: the best-mode button has no arrow.
    EXPECT_EQ(win::RecordOf(win::GetDlgItem(page, app::kBestModeButton)).kind,
              win::ControlKind::kPushButton);
    EXPECT_TRUE(display.choices.back().windowed);
    // Full screen with no mode of 800 x 600 or more.
    settings_values().Fullscreen = 1;
    write_registry_dword(1, L"main", "Fullscreen");
    // Takes over from the first fake while that one is still alive; the load below sees only the
    // small display.
    FakeDisplay tiny({Display(1024, 768, {{640, 480}})});
    app::load_display_settings(page);
    // The empty text is a real item of the combo box and is selected, so the box does not look
    // blank.
    EXPECT_EQ(Items(page, app::kResolutionCombo), std::vector<std::string>{app::kNoModeText});
    EXPECT_EQ(Selected(page, app::kResolutionCombo), app::kNoModeText);
}

// Walks one open page through its display commands, each starting from the state the last one
// left. After each click the store is read at once, without closing the page, which shows that the
// command itself does the writing.
TEST_F(DisplayLoaderTest, CommandsStoreAtOnceAndDestructionWritesNothing) {
    FakeDisplay display({Display(1366, 768, {{800, 600}, {1280, 720}, {1366, 768}}),
                         Display(1920, 1080, {{1920, 1080}}, 1366)});
    // The stored size equals the first display's desktop. That matters for the first click:
    // leaving full screen with this size deletes the stored values instead of keeping them.
    write_registry_dword(1366, L"main", "ScreenWidth");
    write_registry_dword(768, L"main", "ScreenHeight");
    write_registry_dword(0, L"main", "DisplayAdapter");
    write_registry_dword(1, L"main", "Fullscreen");
    win::Hwnd launcher = nullptr;
    const win::Hwnd page = OpenStartupPage(&launcher);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, app::kFullScreenBox));

    // Back to a window with a desktop-sized size: the desktop size, the
    // three values deleted.
    win::UserClick(win::GetDlgItem(page, app::kFullScreenBox));
    EXPECT_EQ(Stored("Fullscreen"), 0);
    // Stored() gives -999 for a name that is not in the store.
    for (const char* name : {"ScreenWidth", "ScreenHeight", "DisplayAdapter"})
        EXPECT_EQ(Stored(name), -999) << name;
    EXPECT_EQ(settings_values().ScreenWidth, 1366);
    EXPECT_TRUE(display.choices.back().windowed);

    // The best mode of the current adapter, full screen.
    win::UserClick(win::GetDlgItem(page, app::kBestModeButton));
    // The button works from window mode too: it turns full screen on and stores size and adapter
    // again, though the click before had deleted them.
    EXPECT_EQ(Stored("Fullscreen"), 1);
    EXPECT_EQ(Stored("ScreenWidth"), 1366);
    EXPECT_EQ(Stored("ScreenHeight"), 768);
    EXPECT_EQ(Stored("DisplayAdapter"), 0);
    EXPECT_TRUE(app::display_state().modes.split);
    EXPECT_EQ(Selected(page, app::kResolutionCombo), "#1  1366 x  768 60Hz");

    // The split part: one item per adapter; the second's best mode.
    std::vector<std::string> offered;
    // Stands in for the user at the popup menu: it notes the labels offered and answers with the
    // id of the second item, or 0 when there is none.
    win::SetPopupAskForTesting(
        [&](const std::string&, const std::vector<win::MessageBoxButton>& b) {
            for (const auto& button : b) offered.push_back(button.label);
            return b.size() > 1 ? b[1].id : 0;
        });
    const win::Hwnd best = win::GetDlgItem(page, app::kBestModeButton);
    EXPECT_EQ(win::RecordOf(best).kind, win::ControlKind::kSplitButton);
    win::UserOpenDropDown(best);
    // Taken away before the assertions. The hook refers to the local "offered", and a failing
    // ASSERT leaves the function early, which would keep a hook to a dead vector.
    win::SetPopupAskForTesting({});
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(offered[0], "#1 のディスプレイモニタで最高品質の解像度に設定する");
    // The second menu item stands for adapter index 1, whose only mode is 1920 x 1080.
    EXPECT_EQ(Stored("DisplayAdapter"), 1);
    EXPECT_EQ(Stored("ScreenWidth"), 1920);

    // The movie box: 1 ticked, -1 not.
    for (std::int32_t expected : {-1, 1}) {
        win::UserClick(win::GetDlgItem(page, app::kEvrModeBox));
        EXPECT_EQ(Stored("EvrMode2"), expected);
    }

    // A resolution chosen from the list stores its four values.
    win::UserSelectItem(win::GetDlgItem(page, app::kResolutionCombo), 0);
    EXPECT_EQ(Stored("ScreenWidth"), 800);
    EXPECT_EQ(Stored("RefreshRate"), 60);

    // Destroying the page writes nothing more.
    const win::Dword vsync_before = static_cast<win::Dword>(Stored("Vsync"));
    // The page goes down with its launcher window. Vsync and the width are compared with their
    // values before it, so a save on closing would be noticed.
    win::DestroyWindow(launcher);
    EXPECT_EQ(static_cast<win::Dword>(Stored("Vsync")), vsync_before);
    EXPECT_EQ(Stored("ScreenWidth"), 800);
}

// A reset treats its settings in two ways: the display, drawing and pad values are deleted from
// the store, while the two online values are written back as 1 and DrawMode as 0.
TEST_F(DisplayLoaderTest, ResetDeletesThePageSettingsAndResetsPadAndOnlineGroups) {
    FakeDisplay display({Display(1920, 1080, {{1280, 720}, {1920, 1080}})});
    for (const char* name : {"Fullscreen", "Vsync", "ShaderEnable", "MovieSkip", "ScreenWidth",
                             "RefreshRate", "PadEnable", "PadState", "PadIdentity"})
        write_registry_dword(1, L"main", name);
    write_registry_dword(0, L"main", "ConnectNetwork");
    write_registry_dword(0, L"main", "AutoUpdate");
    // The setting in memory is cleared as well as the stored one, so the page opens with the box
    // unticked and the tick at the end can only come from the reset.
    settings_values().ConnectNetwork = 0;
    const win::Hwnd page = OpenStartupPage();
    ASSERT_NE(page, nullptr);
    app_testing::ScriptedAnswers answers;
    answers.answer = 6;  // Yes
    win::UserClick(win::GetDlgItem(page, app::kStartupPageResetButton));
    // Exactly one question, asking whether all settings of this page should go back to their
    // initial values.
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "このページの設定を全て初期設定に戻しますか？");
    for (const char* name : {"Fullscreen", "Vsync", "ShaderEnable", "MovieSkip", "ScreenWidth",
                             "RefreshRate", "PadEnable", "PadState", "PadIdentity"})
        EXPECT_EQ(Stored(name), -999) << name;
    EXPECT_EQ(Stored("ConnectNetwork"), 1);
    EXPECT_EQ(Stored("AutoUpdate"), 1);
    EXPECT_EQ(Stored("DrawMode"), 0);
    // With the stored width gone, the setting in memory falls back to the desktop's width, not to
    // the 1280 x 720 mode.
    EXPECT_EQ(settings_values().ScreenWidth, 1920);
    EXPECT_TRUE(Checked(page, app::kConnectNetworkBox));
}

}  // namespace
