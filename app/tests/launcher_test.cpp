// The launcher: the start button and the packs, the tabs and their pages,
// the start without a display mode, the key customiser, leaving, the DPI
// message, and the run without a display.
#include "app/launcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/news_page.h"
#include "app/startup.h"
#include "app/tests/launcher_fixture.h"
#include "app/tests/shell_fakes.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"

namespace {

using app_testing::Display;
using app_testing::FakeDisplay;

constexpr const char* kLoading = "データを読み込んでいます...";
constexpr const char* kStart = "ゲームを開始します";

// Records message boxes without showing a dialog view, as on a machine
// without a display.
class RecordingBoxes final : public win::MessageBoxAnswerer {
public:
    RecordingBoxes() { win::SetMessageBoxAnswererForTesting(this); }
    ~RecordingBoxes() override { win::SetMessageBoxAnswererForTesting(nullptr); }
    int Answer(const std::string& caption, const std::string& text,
               const std::vector<win::MessageBoxButton>&, int) override {
        captions.push_back(caption);
        texts.push_back(text);
        return answer;
    }
    int answer = 1;
    std::vector<std::string> captions, texts;
};

class LauncherTest : public app_testing::LauncherTestBase {
protected:
    void TearDown() override {
        app::set_launcher_pack_events_for_testing(nullptr);
        LauncherTestBase::TearDown();
    }
    static bool Ended(win::Hwnd dialog) { return win::DialogResult(dialog) != 0; }
    static void Command(win::Hwnd dialog, int id) {
        win::SendMessage(dialog, win::kWmCommand, win::MakeWParam(id, win::kBnClicked), 0);
    }
    FakeDisplay display_{{Display(1280, 720, {{800, 600}, {1280, 720}})}};
};

TEST_F(LauncherTest, StartButtonWaitsForEveryPackEvent) {
    win::Event late(/*manual_reset=*/true, /*initial_state=*/false);
    win::Event done(true, true);
    const std::vector<win::Event*> events = {&done, &late};
    app::set_launcher_pack_events_for_testing(&events);
    const win::Hwnd dialog = OpenLauncher();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(win::GetWindowTextA(dialog, 256), std::string(app_description()));
    EXPECT_EQ(win::IsWindowVisible(win::GetDlgItem(dialog, app::kManualLink)), 0);
    EXPECT_EQ(Text(dialog, 1), kLoading);
    EXPECT_FALSE(Enabled(dialog, 1));
    // Two ticks of the loading timer pass with the event still unset (the
    // timer runs, so waiting for a message ends).
    for (int ticks = 0; ticks < 2;) {
        win::Msg msg;
        ASSERT_EQ(win::GetMessage(&msg, nullptr, 0, 0), 1);
        if (msg.message == win::kWmTimer && msg.hwnd == dialog) ++ticks;
        win::DispatchMessage(&msg);
    }
    EXPECT_EQ(Text(dialog, 1), kLoading);
    EXPECT_FALSE(Enabled(dialog, 1));
    late.Set();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, 1); }));
    EXPECT_EQ(Text(dialog, 1), kStart);
}

TEST_F(LauncherTest, WithoutPacksTheFirstTickEnablesTheStart) {
    const win::Hwnd dialog = OpenLauncher();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(Enabled(dialog, 1));
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, 1); }));
    EXPECT_EQ(Text(dialog, 1), kStart);
    Command(dialog, 1);
    EXPECT_EQ(win::DialogResult(dialog), app::kIdOk);
}

TEST_F(LauncherTest, TabsCreateTheirPagesAnewAndTheDpiChangeReachesThePage) {
    const win::Hwnd dialog = OpenLauncher();
    const win::Hwnd tabs = win::GetDlgItem(dialog, app::kLauncherTabControl);
    EXPECT_EQ(Items(dialog, app::kLauncherTabControl),
              (std::vector<std::string>{"お知らせ", "環境設定"}));
    const win::Hwnd news = app::launcher_page();
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(win::RecordOf(news).id, app::kDialogNewsPage);
    // The page sits on the launcher itself, not on the tab control, below
    // the tab strip (which stays free for choosing a tab).
    EXPECT_EQ(win::GetParent(news), dialog);
    EXPECT_GT(win::RecordOf(news).rect.top, win::RecordOf(tabs).rect.top + 20);
    win::UserSelectTab(tabs, 1);
    EXPECT_EQ(app::launcher_tab(), 1);
    EXPECT_FALSE(win::IsWindow(news));
    ASSERT_NE(app::launcher_page(), nullptr);
    EXPECT_EQ(win::RecordOf(app::launcher_page()).id, app::kDialogStartupPage);
    win::UserSelectTab(tabs, 0);
    const win::Hwnd again = app::launcher_page();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(win::RecordOf(again).id, app::kDialogNewsPage);
    EXPECT_FALSE(Text(again, 1297).empty());

    win::SendMessage(dialog, win::kWmDpiChanged, 0x00900090, 0);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, again, app::kMsgPageDpiChanged, app::kMsgPageDpiChanged,
                                 win::kPmRemove));
    EXPECT_EQ(msg.wparam, 0x00900090u);
}

TEST_F(LauncherTest, StartWithoutADisplayModeShowsTheSettingsAndAsks) {
    FakeDisplay tiny({Display(1024, 768, {{640, 480}})});
    write_registry_dword(1, L"main", "Fullscreen");
    const win::Hwnd dialog = OpenLauncher();
    ASSERT_TRUE(PumpUntil([&] { return Enabled(dialog, 1); }));
    RecordingBoxes boxes;
    boxes.answer = app::kIdNo;
    Command(dialog, 1);
    EXPECT_EQ(app::launcher_tab(), 1);
    EXPECT_EQ(win::SendDlgItemMessageA(dialog, app::kLauncherTabControl, win::kTcmGetCurSel, 0, 0),
              1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("対応している解像度がありません。\r\n", 0), 0u);
    EXPECT_FALSE(Ended(dialog));
    boxes.answer = app::kIdYes;
    Command(dialog, 1);
    EXPECT_EQ(win::DialogResult(dialog), app::kIdOk);
}

TEST_F(LauncherTest, CloseAndCancelLeave) {
    for (bool close : {true, false}) {
        const win::Hwnd dialog = OpenLauncher();
        if (close)
            win::UserClose(dialog);
        else
            Command(dialog, win::kIdCancelButton);
        EXPECT_EQ(win::DialogResult(dialog), app::kIdCancel) << close;
        win::DestroyWindow(dialog);
    }
}

TEST_F(LauncherTest, KeyCustomiserGetsTheLauncherHandleOrAnErrorIsShown) {
    const win::Hwnd dialog = OpenLauncher();
    RecordingBoxes boxes;
    Command(dialog, app::kKeyCustomiserButton);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "エラー");
    EXPECT_EQ(boxes.texts[0], "キーカスタマイズを起動できませんでした。");

    // A customiser beside the program: it runs with the handle as its one
    // argument, and the watch ends once it has.
    const std::filesystem::path out = program_.path() / "arguments.txt";
    const std::filesystem::path script = program_.path() / "padconfig.exe";
    {
        std::ofstream file(script);
        file << "#!/bin/sh\necho \"$#:$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
             << ".tmp' '" << out.string() << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Command(dialog, app::kKeyCustomiserButton);
    EXPECT_EQ(boxes.texts.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(out); }));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "1:" + std::to_string(reinterpret_cast<std::uintptr_t>(dialog)));
}

TEST_F(LauncherTest, WithoutADisplayTheLauncherStartsOnceThePacksAreIndexed) {
    FakeDisplay tiny({Display(1024, 768, {{640, 480}})});
    write_registry_dword(1, L"main", "Fullscreen");
    RecordingBoxes boxes;
    EXPECT_EQ(app::RunLauncher(), app::kIdOk);
    // No question about the missing display modes.
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(app::launcher_page(), nullptr);
    EXPECT_FALSE(tiny.choices.empty());

    // With the packs indexed it ends before taking a message: what waits in
    // the queue stays there.
    win::PostMessage(nullptr, win::kWmUser + 7, 0, 0);
    EXPECT_EQ(app::RunLauncher(), app::kIdOk);
    win::Msg waiting;
    ASSERT_TRUE(win::PeekMessage(&waiting, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(waiting.message, win::kWmUser + 7);

    // Asked to quit while a pack is still being indexed: the launcher ends
    // and the quit message stays for the main loop.
    win::Event never(/*manual_reset=*/true, /*initial_state=*/false);
    const std::vector<win::Event*> events = {&never};
    app::set_launcher_pack_events_for_testing(&events);
    win::PostQuitMessage(3);
    EXPECT_EQ(app::RunLauncher(), app::kIdOk);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, win::kWmQuit);
    EXPECT_EQ(msg.wparam, 3u);
}

}  // namespace
