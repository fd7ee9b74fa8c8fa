// The GTK view under an X server that the test starts itself.
#include "platform/ui/toolkit_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/tab_page_area.h"
#include "platform/ui/web_view.h"
#include "platform/win/message_queue.h"
#include "tests/support/temp_home.h"
#include "tests/support/x_server.h"

namespace {

// The window system's events as the program would have them: none here;
// each poll runs the next step of the test.
class Steps : public win::EventSource {
public:
    std::deque<std::function<bool()>> steps;  // a step returning false runs again
    int polls = 0;
    void Poll() override {
        ++polls;
        if (steps.empty()) return;
        // The step stays at the front while it runs and is removed after it returns true. A step
        // must therefore not run a loop that polls, or it would be entered again from inside
        // itself.
        if (steps.front()()) steps.pop_front();
    }
    // Returns at once, so the modal loop polls without pause and a waiting step is retried
    // quickly. Steps that wait for something count polls or watch the clock for this reason.
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

constexpr int kTemplate = 9300;
// The button ids show up in the results: EndOnButton adds 40, so OK gives 41 and Cancel 42.
const win::DialogTemplate kBox = {
    .id = kTemplate,
    .caption = "view",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu,
    .width = 160,
    .height = 60,
    .default_button = 2,
    .controls = {{win::ControlKind::kStatic, 10, "text", {8, 8, 150, 20}, win::kWsVisible},
                 {win::ControlKind::kPushButton, 1, "OK", {8, 40, 60, 54}, win::kWsVisible},
                 {win::ControlKind::kPushButton, 2, "Cancel", {70, 40, 130, 54}, win::kWsVisible},
                 {win::ControlKind::kListView, 11, "", {8, 20, 150, 38}, win::kWsVisible}},
};

// Ends the dialog on whichever command comes first, whatever its notification code; the other
// procedures fall back on it for the buttons.
win::IntPtr EndOnButton(win::Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam) {
    if (message == win::kWmCommand) {
        win::EndDialog(dialog, win::LoWord(wparam) + 40);
        return 1;
    }
    return 0;
}

// Fills the list view with two columns and a row while the view shows it,
// then ends on a button as EndOnButton does.
win::IntPtr FillListAndEndOnButton(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                   win::LParam lparam) {
    if (message == win::kWmInitDialog) {
        const win::LvColumn columns[] = {{.width = 40, .text = "Name"},
                                         {.width = 30, .text = "Dec"}};
        // The index is also the insert position, so "Name" becomes column 0 and "Dec" column 1.
        // The structures are locals, which is enough because the message is handled before the
        // call returns.
        for (int i = 0; i < 2; ++i)
            win::SendDlgItemMessageA(dialog, 11, win::kLvmInsertColumnA,
                                     static_cast<win::WParam>(i),
                                     reinterpret_cast<win::LParam>(&columns[i]));
        const win::LvItem row{.text = "flag_a"};
        win::SendDlgItemMessageA(dialog, 11, win::kLvmInsertItemA, 0,
                                 reinterpret_cast<win::LParam>(&row));
        // The row's own text is column 0, so the second column is sub-item 1; the row itself is
        // chosen by the 0 in wparam.
        const win::LvItem cell{.sub_item = 1, .text = "-1"};
        win::SendDlgItemMessageA(dialog, 11, win::kLvmSetItemTextA, 0,
                                 reinterpret_cast<win::LParam>(&cell));
        return 1;
    }
    return EndOnButton(dialog, message, wparam, lparam);
}

// Makes button 1 a split button; its arrow ends the dialog with 77.
win::IntPtr SplitFirstButton(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                             win::LParam lparam) {
    if (message == win::kWmInitDialog) {
        // The style is changed during WM_INITDIALOG, so the button is already split when the
        // test's step first finds the dialog mapped.
        win::SendDlgItemMessageA(dialog, 1, win::kBmSetStyle, win::kBsSplitButton, 1);
        return 1;
    }
    if (message == win::kWmNotify) {
        const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
        // 77 cannot be mistaken for a button's answer, which would be 41 or 42 here. Notifications
        // other than this one are taken without effect.
        if (header->code == win::kBcnDropDown && header->id == 1) win::EndDialog(dialog, 77);
        return 1;
    }
    return EndOnButton(dialog, message, wparam, lparam);
}

// A web view over the whole box but for an OK button below it.
constexpr int kWebTemplate = 9301;
// The button starts at 104, below the web view's bottom edge at 100, so the two do not overlap.
const win::DialogTemplate kWebBox = {
    .id = kWebTemplate,
    .caption = "web",
    .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu,
    .width = 200,
    .height = 120,
    .default_button = 1,
    .controls = {{win::ControlKind::kWebView, 20, "", {0, 0, 200, 100}, win::kWsVisible},
                 {win::ControlKind::kPushButton, 1, "OK", {8, 104, 60, 118}, win::kWsVisible}},
};

// A tab control with two labels over most of a box, in a small and a large
// font.
constexpr int kSmallTabTemplate = 9302;
constexpr int kLargeTabTemplate = 9303;
constexpr int kTabControl = 30;

// Both boxes share one layout and differ in id and font size alone, so a difference in the page
// area between them comes from the labels' font.
win::DialogTemplate TabBox(int id, int point_size) {
    return {
        .id = id,
        .caption = "tabs",
        .style = win::kWsPopup | win::kWsCaption | win::kWsSysMenu,
        .point_size = point_size,
        .width = 240,
        .height = 180,
        .controls = {{win::ControlKind::kTab, kTabControl, "", {6, 6, 234, 150}, win::kWsVisible},
                     {win::ControlKind::kPushButton, 1, "OK", {8, 156, 60, 174}, win::kWsVisible}}};
}
// These live at namespace scope because the fixture registers templates by address.
const win::DialogTemplate kSmallTabBox = TabBox(kSmallTabTemplate, 8);
const win::DialogTemplate kLargeTabBox = TabBox(kLargeTabTemplate, 16);

win::IntPtr LabelTabsAndEndOnButton(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                                    win::LParam lparam) {
    if (message == win::kWmInitDialog) {
        // Index 9 lies past the end both times, so the labels are added in the order given,
        // "first" and then "second".
        for (const char* label : {"first", "second"})
            win::SendDlgItemMessageA(dialog, kTabControl, win::kTcmInsertItemA, 9,
                                     reinterpret_cast<win::LParam>(label));
        return 1;
    }
    return EndOnButton(dialog, message, wparam, lparam);
}

// The addresses of the pages the web view reported as failed.
std::vector<std::string> g_failed_pages;

win::IntPtr RecordWebFailures(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                              win::LParam lparam) {
    if (message == win::kWmNotify) {
        // The common header is read first; `lparam` is taken as the larger web structure only once
        // the code says that it is one.
        const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
        if (header->code == win::kWvnNavigateError)
            g_failed_pages.push_back(reinterpret_cast<const win::NmWebNavigateError*>(lparam)->url);
        return 1;
    }
    return EndOnButton(dialog, message, wparam, lparam);
}

// A step that holds until `done` is true, or fails the test when that takes
// longer than the engine ever should.
std::function<bool()> Until(std::function<bool()> done, const char* what) {
    return [done = std::move(done), what,
            deadline = std::optional<std::chrono::steady_clock::time_point>()]() mutable {
        // The clock starts at the first poll of this step, not when the list of steps is built, so
        // time spent in earlier steps does not count against its 60 seconds.
        if (!deadline) deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Asked before the clock, so a condition that comes true on a late poll still passes.
        if (done()) return true;
        if (std::chrono::steady_clock::now() < *deadline) return false;
        ADD_FAILURE() << "timed out waiting for " << what;
        // A timed-out step reports the failure but lets the script go on, so that a later step can
        // still press the button that ends the dialog. Returning false would keep the modal loop
        // running for ever.
        return true;
    };
}

class ToolkitViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown after a skip too, so the clean-up there has to work with
        // nothing started and on_x_server_ empty.
        if (solvenk::testing::XServerDisplay().empty()) GTEST_SKIP() << "Xvfb could not start";
        // Set before the toolkit starts and reset after it has stopped, so the toolkit runs wholly
        // within this object's lifetime.
        on_x_server_.emplace();
        steps_ = std::make_shared<Steps>();
        win::SetEventSource(steps_);
        win::RegisterDialogTemplate(&kBox);
        win::RegisterDialogTemplate(&kWebBox);
        win::RegisterDialogTemplate(&kSmallTabBox);
        win::RegisterDialogTemplate(&kLargeTabBox);
        ASSERT_TRUE(win::StartToolkitView());
    }
    void TearDown() override {
        win::StopToolkitView();
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        on_x_server_.reset();
    }
    // A step that waits until the topmost model dialog is on the screen,
    // then presses its button `id`.
    std::function<bool()> PressWhenMapped(int id, std::vector<std::string>* titles = nullptr,
                                          int* colours = nullptr) {
        // The step keeps its own `tries` between polls, hence the mutable lambda. `titles` and
        // `colours` are pointers into the test's locals, which must outlive the modal loop that
        // runs the step.
        return [id, titles, colours, tries = 0]() mutable {
            const std::vector<win::Hwnd> windows = win::ModelWindows();
            win::Hwnd dialog = nullptr;
            // The last dialog in the list is taken as the topmost one.
            for (win::Hwnd window : windows)
                if (win::IsDialog(window)) dialog = window;
            if (dialog == nullptr || !win::ToolkitWindowMappedForTesting(dialog)) return false;
            // Read before the click, because the dialog and its title are gone once the button has
            // ended it.
            if (titles != nullptr) *titles = win::ToolkitWindowTitlesForTesting();
            if (colours != nullptr) {
                // The first picture may come a little after the window maps.
                *colours = win::ToolkitWindowColoursForTesting(dialog);
                // Three colours or fewer count as a picture not yet drawn. After 499 such polls
                // the 500th goes on to the click regardless, so the test ends with the low count
                // instead of hanging.
                if (*colours <= 3 && ++tries < 500) return false;
            }
            // A click that could not be made returns false, and the whole step is tried again at
            // the next poll.
            return win::ToolkitClickForTesting(win::GetDlgItem(dialog, id));
        };
    }

    std::shared_ptr<Steps> steps_;
    std::optional<solvenk::testing::OnXServer> on_x_server_;
};

TEST_F(ToolkitViewTest, DialogAppearsAndItsButtonEndsIt) {
    std::vector<std::string> titles;
    steps_->steps = {PressWhenMapped(1, &titles)};
    EXPECT_EQ(win::DialogBoxParamA(win::GetModuleHandle(), kTemplate, nullptr, &EndOnButton, 0),
              41);
    EXPECT_EQ(titles, (std::vector<std::string>{"view"}));
    // The list read during the run held "view"; once the dialog has ended no toolkit window may be
    // left.
    EXPECT_TRUE(win::ToolkitWindowTitlesForTesting().empty());
}

// A balloon of a control shows after its delay and goes after its time,
// while its window stays until its owner goes.
TEST_F(ToolkitViewTest, ABalloonShowsAfterItsDelayAndHidesAfterItsTime) {
    win::Hwnd dialog = nullptr;
    win::Hwnd tip = nullptr;
    steps_->steps = {
        Until(
            [&dialog] {
                for (win::Hwnd window : win::ModelWindows())
                    if (win::IsDialog(window) && win::ToolkitWindowMappedForTesting(window))
                        dialog = window;
                return dialog != nullptr;
            },
            "the box"),
        [&] {
            // Made in a step of its own because the balloon needs a button that is already on the
            // screen. Both times are 300 ms, so the two waits that follow see it appear and then
            // go.
            tip = win::CreateTooltipWindow(win::GetDlgItem(dialog, 1), L"tip", 1280,
                                           /*initial_delay_ms=*/300, /*auto_pop_ms=*/300);
            return true;
        },
        Until([&] { return win::ToolkitBalloonMappedForTesting(tip); }, "the balloon"),
        Until([&] { return !win::ToolkitBalloonMappedForTesting(tip); }, "the balloon's end"),
        [&] {
            // Hiding must not destroy the window: it is still valid here, and is gone only in the
            // check after the dialog has ended.
            EXPECT_TRUE(win::IsWindow(tip));
            return win::ToolkitClickForTesting(win::GetDlgItem(dialog, 1));
        },
    };
    EXPECT_EQ(win::DialogBoxParamA(win::GetModuleHandle(), kTemplate, nullptr, &EndOnButton, 0),
              41);
    EXPECT_FALSE(win::IsWindow(tip)) << "the balloon goes with its owner";
}

// The area a tab control says its pages take is the one the toolkit shows
// them in, whatever its font makes of the strip of labels; the answer turns
// back into the control's rectangle.
TEST_F(ToolkitViewTest, ATabControlAnswersThePageAreaItShows) {
    for (const int id : {kSmallTabTemplate, kLargeTabTemplate}) {
        SCOPED_TRACE(id);
        // `shown` and `place` are what the toolkit reports for the page area and the control;
        // `said` is the message's answer for the control's rectangle `rect`, and `back` is that
        // answer turned round again.
        win::Rect shown, place, said, back;
        win::Rect rect;
        steps_->steps = {
            Until(
                [&] {
                    win::Hwnd dialog = nullptr;
                    for (win::Hwnd window : win::ModelWindows())
                        if (win::IsDialog(window) && win::ToolkitWindowMappedForTesting(window))
                            dialog = window;
                    if (dialog == nullptr) return false;
                    const win::Hwnd tab = win::GetDlgItem(dialog, kTabControl);
                    // Either query can fail while the tabs are not laid out yet; the step then
                    // starts afresh at the next poll.
                    if (!win::ToolkitTabPageAreaForTesting(tab, &shown) ||
                        !win::ToolkitControlPlaceForTesting(tab, &place))
                        return false;
                    // The message rewrites the rectangle it is given, so `rect` keeps the original
                    // for the comparison and `said` is the copy that gets changed.
                    rect = said = win::RecordOf(tab).rect;
                    win::SendMessage(tab, win::kTcmAdjustRect, 0,
                                     reinterpret_cast<win::LParam>(&said));
                    back = said;
                    // wparam 1 asks for the opposite direction, from page area to control
                    // rectangle.
                    win::SendMessage(tab, win::kTcmAdjustRect, 1,
                                     reinterpret_cast<win::LParam>(&back));
                    return win::ToolkitClickForTesting(win::GetDlgItem(dialog, 1));
                },
                "the tabs"),
        };
        EXPECT_EQ(
            win::DialogBoxParamA(win::GetModuleHandle(), id, nullptr, &LabelTabsAndEndOnButton, 0),
            41);
        // The shown area, measured from the control's own place.
        EXPECT_EQ(said.left - rect.left, shown.left - place.left);
        // Distances from the control's edges are compared, not positions, so the two sides may
        // count from different origins: a top of 10 with pages from 34 agrees with a place of 110
        // and pages from 134, as both leave 24.
        EXPECT_EQ(said.top - rect.top, shown.top - place.top);
        EXPECT_EQ(rect.right - said.right, place.right - shown.right);
        EXPECT_EQ(rect.bottom - said.bottom, place.bottom - shown.bottom);
        EXPECT_GT(said.top - rect.top, said.left - rect.left) << "the strip lies on top";
        // The two directions must cancel out exactly; a rounding difference of one pixel on any
        // side fails here.
        EXPECT_EQ(back.left, rect.left);
        EXPECT_EQ(back.top, rect.top);
        EXPECT_EQ(back.right, rect.right);
        EXPECT_EQ(back.bottom, rect.bottom);
    }
}

TEST_F(ToolkitViewTest, AListViewShowsItsRowsUnderItsColumns) {
    // The list is filled in WM_INITDIALOG, so the box is already mapped with its columns and row
    // when the button is pressed.
    steps_->steps = {PressWhenMapped(1)};
    EXPECT_EQ(win::DialogBoxParamA(win::GetModuleHandle(), kTemplate, nullptr,
                                   &FillListAndEndOnButton, 0),
              41);
}

TEST_F(ToolkitViewTest, ASplitButtonsArrowOpensItsDropDown) {
    // Starts as true so that the check at the end passes only if the step ran and found no arrow
    // on button 2.
    bool plain_has_arrow = true;
    steps_->steps = {[&plain_has_arrow, tries = 0]() mutable {
        win::Hwnd dialog = nullptr;
        for (win::Hwnd window : win::ModelWindows())
            if (win::IsDialog(window)) dialog = window;
        if (dialog == nullptr || !win::ToolkitWindowMappedForTesting(dialog)) return false;
        // Button 2 was not given the split style, so asking for its arrow must fail and leave the
        // dialog open for the next line.
        plain_has_arrow = win::ToolkitClickArrowForTesting(win::GetDlgItem(dialog, 2));
        if (win::ToolkitClickArrowForTesting(win::GetDlgItem(dialog, 1))) return true;
        // No arrow after many polls: end on the plain button, which fails the test.
        return ++tries > 500 && win::ToolkitClickForTesting(win::GetDlgItem(dialog, 2));
    }};
    // 77 comes from the arrow's notification. If no arrow appears in over 500 polls, the step
    // presses Cancel and the result is 42.
    EXPECT_EQ(
        win::DialogBoxParamA(win::GetModuleHandle(), kTemplate, nullptr, &SplitFirstButton, 0), 77);
    EXPECT_FALSE(plain_has_arrow);
}

TEST_F(ToolkitViewTest, AWebViewLoadsLocalPagesOnlyAndReportsAFailedOne) {
    const std::filesystem::path page = solvenk::testing::TempHome() / "page.html";
    std::ofstream(page) << "<html><body>news</body></html>";
    const std::string local = "file://" + page.string();
    // This file is not created, so loading it has to fail.
    const std::string missing = "file://" + (solvenk::testing::TempHome() / "none.html").string();
    // The list is global and would otherwise keep addresses from an earlier run in the same
    // process.
    g_failed_pages.clear();
    win::Hwnd view = nullptr;
    // `view` is captured by reference because it is still null when the steps are built; the
    // address is copied, since the parameter is gone by the time the step runs.
    const auto shows = [&view](std::string address) {
        return [&view, address] { return win::ToolkitWebViewAddressForTesting(view) == address; };
    };
    steps_->steps = {
        Until(
            [&view] {
                for (win::Hwnd window : win::ModelWindows())
                    if (win::IsDialog(window) && win::ToolkitWindowMappedForTesting(window))
                        view = win::GetDlgItem(window, 20);
                return view != nullptr;
            },
            "the box"),
        [&] { return win::NavigateWebView(view, local, false); },
        Until(shows(local), "the local page"),
        // A web address without remote pages: a blank page instead.
        [&] { return win::NavigateWebView(view, "http://127.0.0.1:9/news?account=x", false); },
        Until(shows("about:blank"), "the blank page"),
        [&] { return win::NavigateWebView(view, missing, false); },
        Until([] { return !g_failed_pages.empty(); }, "the failure"),
        [&] { return win::ToolkitClickForTesting(win::GetDlgItem(win::GetParent(view), 1)); },
    };
    EXPECT_EQ(
        win::DialogBoxParamA(win::GetModuleHandle(), kWebTemplate, nullptr, &RecordWebFailures, 0),
        41);
    // Exactly one entry: neither the local page nor the web address that was replaced by a blank
    // page may be reported as a failure.
    EXPECT_EQ(g_failed_pages, std::vector<std::string>{missing});
}

TEST_F(ToolkitViewTest, EnterInAMessageBoxAnswersItsDefaultButton) {
    steps_->steps = {[tries = 0]() mutable {
        win::Hwnd box = nullptr;
        for (win::Hwnd window : win::ModelWindows())
            if (win::IsDialog(window)) box = window;
        if (box != nullptr && win::ToolkitWindowMappedForTesting(box) &&
            win::ToolkitActivateFocusForTesting(box))
            return true;
        // No focused button: fail rather than wait for ever.
        if (++tries < 2000) return false;
        ADD_FAILURE() << "no focused button in the box";
        win::UserClose(box);
        return true;
    }};
    // The answer is the id of the button pressed: 7 is No, the default here, while 6 would be Yes.
    EXPECT_EQ(win::ShowMessageBox("c", "t", 0x4 | 0x100), 7);  // Yes/No, No the default
}

TEST_F(ToolkitViewTest, MessageBoxIsADialogOfTheView) {
    std::vector<std::string> titles;
    // A message box's buttons carry their answers as ids, so pressing control 7 makes
    // ShowMessageBox return 7.
    steps_->steps = {PressWhenMapped(7, &titles)};
    EXPECT_EQ(win::ShowMessageBox("箱", "text", 0x4), 7);
    EXPECT_EQ(titles, (std::vector<std::string>{"\xE7\xAE\xB1"}));  // "箱" in UTF-8
}

// Rectangles that just touch do not overlap: with one ending at right 10 and the other starting at
// left 10, the test 10 < 10 fails.
bool Overlap(const win::Rect& a, const win::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every line of a box's text shows above its buttons: two lines, the first
// long; and one line too long for the widest box, which wraps.
TEST_F(ToolkitViewTest, MessageBoxShowsEveryLineOfItsTextAboveItsButtons) {
    std::string wrapping;
    // Twelve copies of a 13-character sentence make one line of 156 characters without a line
    // break, so the box has to wrap it.
    for (int i = 0; i < 12; ++i) wrapping += "長い一行の文章が続きます。";
    const std::string texts[] = {
        "起動時にインターネットで最新の情報を受け取ることが出来ます。\r\n"
        "インターネットに接続するように設定しますか？",
        wrapping};
    for (const std::string& text : texts) {
        // `polls` counts only once the box is mapped and its text has a place, because the
        // conditions before it stop the evaluation. The checks therefore run on the twentieth poll
        // after that, not the twentieth overall.
        steps_->steps = {[polls = 0]() mutable {
            win::Hwnd box = nullptr;
            for (win::Hwnd window : win::ModelWindows())
                if (win::IsDialog(window)) box = window;
            win::Rect words;
            // Laid out once mapped; a few more polls let the toolkit settle.
            if (box == nullptr || !win::ToolkitWindowMappedForTesting(box) ||
                !win::ToolkitControlPlaceForTesting(win::GetDlgItem(box, -2), &words) ||
                ++polls < 20)
                return false;
            // Control -2 is the box's text. That it is not cut is checked apart from the overlap,
            // since clipped text could stay clear of the buttons and still lose a line.
            EXPECT_FALSE(win::ToolkitTextCutForTesting(win::GetDlgItem(box, -2)));
            // The two buttons of a Yes/No box, 6 for Yes and 7 for No.
            for (int id : {6, 7}) {
                win::Rect button;
                EXPECT_TRUE(win::ToolkitControlPlaceForTesting(win::GetDlgItem(box, id), &button));
                EXPECT_FALSE(Overlap(words, button)) << "the text runs under button " << id;
            }
            win::UserClose(box);
            return true;
        }};
        // Closed, the box answers its default, Yes.
        EXPECT_EQ(win::ShowMessageBox("確認", text.c_str(), 0x4), 6);
    }
}

std::vector<win::Uint> g_owner_messages;
win::LResult RecordMenuOwner(win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) {
    g_owner_messages.push_back(message);
    // The owner sets the states as the level opens.
    if (message == win::kWmInitMenuPopup) reinterpret_cast<win::Menu*>(wparam)->Enable(8, false);
    return 0;
}

TEST_F(ToolkitViewTest, PopupMenuShowsTheOwnersStatesAndPostsTheChoice) {
    const win::Hwnd owner = win::CreateWindowHandle(&RecordMenuOwner);
    g_owner_messages.clear();
    win::Menu menu;
    menu.items = {{7, "&seven	F7", false, true, nullptr}, {}, {8, "eight", true, true, nullptr}};
    bool eight_refused = false;
    // Item 8 is tried first because choosing 7 closes the menu. Until the menu is open the step
    // does nothing and is polled again.
    steps_->steps = {[&] {
        if (!win::ToolkitMenuOpen()) return false;
        eight_refused = !win::ToolkitChooseMenuItemForTesting(8);
        return win::ToolkitChooseMenuItemForTesting(7);
    }};
    EXPECT_EQ(win::TrackPopupMenuEx(menu, 0, 10, 10, owner), 1);
    EXPECT_TRUE(eight_refused);
    // No WM_COMMAND is in the list: the choice is posted, not sent, so it waits in the queue while
    // the procedure sees just the menu loop's own messages.
    EXPECT_EQ(g_owner_messages,
              (std::vector<win::Uint>{win::kWmEnterMenuLoop, win::kWmInitMenuPopup,
                                      win::kWmExitMenuLoop}));
    win::Msg msg;
    // The filter picks out WM_COMMAND for this owner, so other queued messages cannot be mistaken
    // for the choice.
    ASSERT_TRUE(win::PeekMessage(&msg, owner, win::kWmCommand, win::kWmCommand, win::kPmRemove));
    EXPECT_EQ(msg.wparam, 7u);
    win::DestroyWindowHandle(owner);
}

TEST_F(ToolkitViewTest, WithoutATrayHostTheIconIsNotKept) {
    const win::Hwnd window = win::CreateWindowHandle(
        [](win::Hwnd, win::Uint, win::WParam, win::LParam) -> win::LResult { return 0; });
    // No tray host runs on the test's X server, so the call gives up and returns false; the 200 ms
    // keep that wait short. The removal fails as well, because no icon was kept.
    EXPECT_FALSE(win::AddToolkitTrayIcon(window, 1, 1035, "tip", std::chrono::milliseconds(200)));
    EXPECT_FALSE(win::RemoveToolkitTrayIcon(window, 1));
    win::DestroyWindowHandle(window);
}

}  // namespace
