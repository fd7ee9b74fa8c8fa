// Balloon tooltips on controls and re-parenting of tab-page controls.
#include "app/dialog_support.h"

#include <gtest/gtest.h>

#include "app/settings_values.h"
#include "platform/text/gdiplus.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_controls.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_library.h"
#include "platform/win/window_display.h"

namespace {

constexpr int kPage = 9100, kHost = 9101, kButton = 50;

const win::DialogTemplate kHostTemplate = {
    .id = kHost, .width = 200, .height = 100, .controls = {}};
// The page is a visible child window, so its button starts two levels below the host. The
// re-parenting test needs both levels: it expects the button to leave the page for the page's own
// parent.
const win::DialogTemplate kPageTemplate = {
    .id = kPage,
    .style = win::kWsChild | win::kWsVisible,
    .width = 100,
    .height = 50,
    .controls = {{win::ControlKind::kPushButton, kButton, "b", {8, 8, 48, 24}, win::kWsVisible}},
};

win::IntPtr Quiet(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

// Counts what reaches the button's own procedure, which lies beneath the tooltip's subclass once a
// tooltip is attached.
int g_button_messages = 0;
win::LResult CountingProc(win::Hwnd, win::Uint, win::WParam, win::LParam) {
    ++g_button_messages;
    return 0;
}

class DialogSupportTest : public ::testing::Test {
protected:
    // The host must exist before the page, which takes it as parent. The page is moved to (20, 30)
    // so that the same client coordinates mean different screen points in page and host.
    // CountingProc goes in before a test attaches a tooltip, so it is the procedure the subclass
    // finds and must forward to. The counter is cleared last, leaving out messages sent during
    // creation.
    void SetUp() override {
        Reset();
        win::RegisterDialogTemplate(&kHostTemplate);
        win::RegisterDialogTemplate(&kPageTemplate);
        host_ = win::CreateDialogParamA(win::GetModuleHandle(), kHost, nullptr, &Quiet, 0);
        page_ = win::CreateDialogParamA(win::GetModuleHandle(), kPage, host_, &Quiet, 0);
        win::SetWindowPos(page_, nullptr, 20, 30, 0, 0, win::kSwpNoSize);
        button_ = win::GetDlgItem(page_, kButton);
        win::SetWindowProc(button_, &CountingProc);
        g_button_messages = 0;
    }
    void TearDown() override { Reset(); }
    // Run before and after each test. The settings are included because one test switches
    // BalloonEnable off, which would silence the balloons of the tests after it.
    static void Reset() {
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_window_display_for_testing();
        settings_values() = settings_values_t{};
    }
    // Counts tooltip windows whose parent is the button, so a balloon that was made twice or left
    // behind shows up as a wrong number.
    int Balloons() const {
        int count = 0;
        for (win::Hwnd window : win::ModelWindows()) {
            win::WindowRecord record;
            win::GetWindowRecord(window, &record);
            count += record.kind == win::ControlKind::kTooltip && record.parent == button_;
        }
        return count;
    }
    // The message carries 0 as its position, so the cursor has to be placed first: it is the only
    // source of x and y here.
    void MoveTo(int x, int y) {
        win::SetCursorPos(x, y);
        win::SendMessage(button_, win::kWmMouseMove, 0, 0);
    }
    // One pixel in from the button's top left corner on the screen. Moving 5 to the left of it
    // gives left - 4, which is outside.
    win::Point Inside() const {
        win::Rect rect;
        win::GetScreenRect(button_, &rect);
        return {rect.left + 1, rect.top + 1};
    }

    win::Hwnd host_ = nullptr, page_ = nullptr, button_ = nullptr;
};

TEST_F(DialogSupportTest, BalloonShowsOverTheControlAndGoesOnLeaving) {
    const win::LParam before = win::GetWindowLongPtrA(button_, win::kGwlpWndProc);
    EXPECT_EQ(app::AttachTooltip(button_, "tip"), before);
    // The subclass keeps its record in the button's user data, which is how the test gets at the
    // balloon's window handle below.
    auto* first = reinterpret_cast<app::tooltip_record_t*>(
        win::GetWindowLongPtrA(button_, win::kGwlpUserData));
    // A second attach keeps the first record.
    EXPECT_EQ(app::AttachTooltip(button_, "other"),
              reinterpret_cast<win::LParam>(&app::TooltipSubclassProc));
    EXPECT_EQ(win::GetWindowLongPtrA(button_, win::kGwlpUserData),
              reinterpret_cast<win::LParam>(first));
    const win::Point in = Inside();
    MoveTo(in.x, in.y);
    EXPECT_EQ(Balloons(), 1);
    EXPECT_EQ(win::GetCapture(), button_);
    win::WindowRecord balloon;
    win::GetWindowRecord(first->tooltip, &balloon);
    EXPECT_EQ(balloon.text, L"tip");
    EXPECT_EQ(balloon.tip_delay, 500);
    EXPECT_EQ(balloon.tip_pop, 32767);
    EXPECT_EQ(balloon.tip_width, 1280);
    MoveTo(in.x, in.y);  // held capture: the same balloon
    EXPECT_EQ(Balloons(), 1);
    MoveTo(in.x - 5, in.y);
    EXPECT_EQ(Balloons(), 0);
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_EQ(g_button_messages, 3);  // each message reached the previous procedure
    // Destruction sends one more message through the subclass to CountingProc: three moves and
    // this one make 4.
    win::DestroyWindow(button_);
    EXPECT_EQ(g_button_messages, 4);
}

TEST_F(DialogSupportTest, BalloonsSwitchedOffShowNothingAndTakeNoCapture) {
    settings_values().BalloonEnable = 0;
    app::AttachTooltip(button_, "tip");
    MoveTo(Inside().x, Inside().y);
    EXPECT_EQ(Balloons(), 0);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

// Sends the destroy message alone instead of destroying the window, so the button's procedure and
// user data can still be read afterwards. The balloon is up at that moment and has to go as well.
TEST_F(DialogSupportTest, DestroyingTheControlPutsItsProcedureBack) {
    app::AttachTooltip(button_, "tip");
    MoveTo(Inside().x, Inside().y);
    win::SendMessage(button_, win::kWmDestroy, 0, 0);
    EXPECT_EQ(win::GetWindowProc(button_), &CountingProc);
    EXPECT_EQ(win::GetWindowLongPtrA(button_, win::kGwlpUserData), 0);
    EXPECT_EQ(Balloons(), 0);
}

// Success is judged by the screen rectangle: the button's position relative to its parent has to
// change by the page's offset for the rectangle to stay equal.
TEST_F(DialogSupportTest, ReparentedControlKeepsItsPlaceOnTheScreen) {
    win::Rect before, after;
    win::GetScreenRect(button_, &before);
    EXPECT_EQ(app::ReparentThemedControl(button_), 0);  // no theme library here
    EXPECT_EQ(win::GetParent(button_), host_);
    EXPECT_EQ(win::GetDlgItem(host_, kButton), button_);
    win::GetScreenRect(button_, &after);
    EXPECT_EQ(after, before);
}

TEST_F(DialogSupportTest, ComboDropDownWidensToItsWidestItemOnly) {
    const win::Hwnd combo = win::CreateControl(host_, win::ControlKind::kCombo, 60, L"",
                                               {0, 0, 200, 20}, win::kWsVisible);
    app::FitComboDropWidth(combo);  // no items: nothing
    EXPECT_EQ(win::SendMessage(combo, win::kCbGetDroppedWidth, 0, 0), 200);
    const struct {
        const char* item;
        bool widens;
    } cases[] = {{" C:", false}, {"an item far wider than the box holds, by a good margin", true}};
    // Measured by the text layer, and estimated without it.
    for (const bool measured : {true, false}) {
        if (measured) {
            ASSERT_EQ(text::Startup(), text::Status::kOk);
        }
        // The pass before left a long item and a widened list, so the items and the width of 200
        // are both put back; otherwise the short item would seem to widen the list.
        win::SendMessage(combo, win::kCbResetContent, 0, 0);
        win::SendMessage(combo, win::kCbSetDroppedWidth, 200, 0);
        // Items add up within a pass: " C:" is checked alone, then the long text joins it. Each
        // expectation is therefore about the widest item so far.
        for (const auto& c : cases) {
            win::SendMessage(combo, win::kCbAddString, 0, reinterpret_cast<win::LParam>(c.item));
            app::FitComboDropWidth(combo);
            EXPECT_EQ(win::SendMessage(combo, win::kCbGetDroppedWidth, 0, 0) > 200, c.widens)
                << c.item << (measured ? " measured" : " estimated");
        }
        if (measured) text::Shutdown();
    }
}

}  // namespace
