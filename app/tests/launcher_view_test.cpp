// The launcher drawn by the GTK view under an X server that the test starts:
// both tabs appear with their pages, Escape leaves and the start button
// starts.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "app/launcher_resources.h"
#include "app/startup.h"
#include "app/tests/launcher_fixture.h"
#include "app/tests/tab_page_area.h"
#include "platform/ui/toolkit_view.h"
#include "tests/support/x_server.h"

namespace {

using app_testing::Display;
using app_testing::FakeDisplay;

// The window system's events: none here; each poll runs the next step.
class Steps : public win::EventSource {
public:
    std::deque<std::function<bool()>> steps;  // a step returning false runs again
    void Poll() override {
        if (!steps.empty() && steps.front()()) steps.pop_front();
    }
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

class LauncherViewTest : public app_testing::LauncherTestBase {
protected:
    void SetUp() override {
        LauncherTestBase::SetUp();
        if (solvenk::testing::XServerDisplay().empty()) GTEST_SKIP() << "Xvfb could not start";
        on_x_server_.emplace();
        steps_ = std::make_shared<Steps>();
        win::SetEventSource(steps_);
        ASSERT_TRUE(win::StartToolkitView());
    }
    void TearDown() override {
        if (on_x_server_) {
            win::StopToolkitView();
            on_x_server_.reset();
        }
        LauncherTestBase::TearDown();
    }

    static win::Hwnd Launcher() {
        for (win::Hwnd window : win::ModelWindows())
            if (win::IsDialog(window) && win::RecordOf(window).id == app::kDialogLauncher)
                return window;
        return nullptr;
    }
    // Whether `dialog` is on the screen with a picture of more than a few
    // colours (the first picture may come a little after the window maps).
    static bool Drawn(win::Hwnd dialog, int* colours) {
        if (dialog == nullptr || !win::ToolkitWindowMappedForTesting(dialog)) return false;
        *colours = win::ToolkitWindowColoursForTesting(dialog);
        return *colours > 3;
    }
    // A step that gives up (and leaves the launcher) when it has not got
    // there within 20 seconds of its first try.
    static std::function<bool()> Within(std::function<bool()> step) {
        return [step, deadline = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
            if (step()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (!deadline) deadline = now + std::chrono::seconds(20);
            if (now < *deadline) return false;
            ADD_FAILURE() << "the launcher did not get there";
            if (const win::Hwnd launcher = Launcher()) win::UserClose(launcher);
            return true;
        };
    }

    FakeDisplay display_{{Display(1280, 720, {{800, 600}, {1280, 720}})}};
    std::shared_ptr<Steps> steps_;
    std::optional<solvenk::testing::OnXServer> on_x_server_;
};

TEST_F(LauncherViewTest, BothTabsAreDrawnAndTheStartButtonStarts) {
    int news_colours = 0, page_colours = 0;
    steps_->steps = {
        Within([&] {
            const win::Hwnd launcher = Launcher();
            if (launcher == nullptr || !Enabled(launcher, 1) ||
                !Drawn(app::launcher_page(), &news_colours))
                return false;
            win::UserSelectTab(win::GetDlgItem(launcher, app::kLauncherTabControl), 1);
            return true;
        }),
        Within([&] {
            const win::Hwnd page = app::launcher_page();
            if (page == nullptr || win::RecordOf(page).id != app::kDialogStartupPage ||
                !Drawn(page, &page_colours))
                return false;
            return win::ToolkitClickForTesting(win::GetDlgItem(Launcher(), 1));
        }),
    };
    EXPECT_EQ(app::RunLauncher(), app::kIdOk);
    EXPECT_GT(news_colours, 3);
    EXPECT_GT(page_colours, 3);
}

// Each tab's page stands in the area the tab control gives its pages: below
// the strip of tabs and the line under it, inside the frame.
TEST_F(LauncherViewTest, EachTabsPageStandsBelowTheStripInsideTheFrame) {
    std::vector<std::string> news_outside, settings_outside;
    const auto page_placed = [](int id, std::vector<std::string>* outside) {
        const win::Hwnd page = app::launcher_page();
        int colours = 0;
        if (page == nullptr || win::RecordOf(page).id != id || !Drawn(page, &colours)) return false;
        *outside = app_testing::ControlsOutsideTabArea(
            page, win::GetDlgItem(Launcher(), app::kLauncherTabControl));
        return *outside != std::vector<std::string>{"unknown"};
    };
    steps_->steps = {
        Within([&] {
            if (!page_placed(app::kDialogNewsPage, &news_outside)) return false;
            win::UserSelectTab(win::GetDlgItem(Launcher(), app::kLauncherTabControl), 1);
            return true;
        }),
        Within([&] {
            if (!page_placed(app::kDialogStartupPage, &settings_outside)) return false;
            win::UserClose(Launcher());
            return true;
        }),
    };
    EXPECT_EQ(app::RunLauncher(), app::kIdCancel);
    EXPECT_EQ(news_outside, std::vector<std::string>{}) << "controls of the news page";
    EXPECT_EQ(settings_outside, std::vector<std::string>{}) << "controls of the settings page";
}

TEST_F(LauncherViewTest, CloseBoxLeaves) {
    steps_->steps = {Within([&] {
        const win::Hwnd launcher = Launcher();
        int colours = 0;
        if (!Drawn(launcher, &colours)) return false;
        win::UserClose(launcher);
        return true;
    })};
    EXPECT_EQ(app::RunLauncher(), app::kIdCancel);
}

}  // namespace
