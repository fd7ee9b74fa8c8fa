// The dialog model driven by a scripted player inside the modal loop.
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace {

using win::Hwnd;

// Runs one dialog template through the modal loop with no toolkit, and checks what its procedure
// receives and what the caller gets back. ScriptedPlayer is both the view and the event source:
// the loop polls it, it runs the next step on the topmost dialog, and the input reaches
// RecordingProc as messages, which go into g_log as text. DialogBoxParamA's result then tells
// which branch ended the dialog. The fixture resets windows, dialogs and message queue around each
// test, because that state and g_log are shared by the whole process.
constexpr int kTemplate = 9001;
constexpr int kSlider = 10, kEdit = 11, kCombo = 12, kTab = 13, kCheck = 14, kNested = 15,
              kList = 16;

// The controls can share one rectangle because the steps find them by id, not by position.
constexpr win::Rect kBox{0, 0, 40, 12};

const win::DialogTemplate kControls = {
    .id = kTemplate,
    .caption = "test",
    .default_button = win::kIdOkButton,
    .controls = {{win::ControlKind::kPushButton, win::kIdOkButton, "OK", kBox, win::kWsVisible},
                 {win::ControlKind::kSlider, kSlider, "", kBox, win::kWsVisible},
                 {win::ControlKind::kEdit, kEdit, "", kBox,
                  win::kWsVisible | win::kWsTabStop | win::kEsNumber},
                 {win::ControlKind::kCombo, kCombo, "", kBox, win::kWsVisible},
                 {win::ControlKind::kTab, kTab, "", kBox, win::kWsVisible},
                 {win::ControlKind::kCheckBox, kCheck, "check", kBox, win::kWsVisible},
                 {win::ControlKind::kPushButton, kNested, "nested", kBox, win::kWsVisible},
                 {win::ControlKind::kListView, kList, "", kBox, win::kWsVisible}},
};

// A player who acts on the topmost shown dialog, one step per poll of the
// queue's event source; out of steps, it closes the dialog.
class ScriptedPlayer : public win::DialogView, public win::EventSource {
public:
    std::deque<std::function<void(Hwnd)>> steps;
    // Used as a stack: a dialog is pushed when shown and erased when destroyed, so back() is the
    // innermost one still open.
    std::vector<Hwnd> shown;
    // Lets a test tell a dialog that its script ended from one that the player had to close.
    int closed_for_lack_of_steps = 0;

    void DialogShown(Hwnd dialog, bool) override { shown.push_back(dialog); }
    void WindowDestroyed(Hwnd window) override { std::erase(shown, window); }
    void Poll() override {
        if (shown.empty()) return;
        if (steps.empty()) {
            ++closed_for_lack_of_steps;
            win::UserClose(shown.back());
            return;
        }
        // The step leaves the queue before it runs: clicking kNested opens a dialog whose own loop
        // polls this player again, and a step still at the front would then run a second time.
        auto step = std::move(steps.front());
        steps.pop_front();
        step(shown.back());
    }
    // The queue polls again after every wait.
    bool Wait(std::optional<std::chrono::milliseconds>) override { return true; }
    void Wake() override {}
};

std::vector<std::string> g_log;

// Takes WM_COMMAND, WM_HSCROLL and WM_NOTIFY alone: whatever is not one of the first two is read
// as a notification, with `lparam` taken as a pointer to its header.
std::string Name(win::Uint message, win::WParam wparam, win::LParam lparam) {
    if (message == win::kWmCommand)
        return "command " + std::to_string(win::LoWord(wparam)) + "/" +
               std::to_string(win::HiWord(wparam));
    if (message == win::kWmHScroll)
        return "hscroll " + std::to_string(win::LoWord(wparam)) + " " +
               std::to_string(win::HiWord(wparam));
    const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
    // The code is printed as a signed number, which gives the usual negative form such as -551.
    return "notify " + std::to_string(header->id) + " " +
           std::to_string(static_cast<int>(header->code));
}

// Returns 1 for what it handles. OK, Cancel and the nested button's click are acted on and leave
// before the logging line, so they add no "command" entry of their own.
win::IntPtr RecordingProc(Hwnd dialog, win::Uint message, win::WParam wparam, win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            win::SendDlgItemMessageA(dialog, kSlider, win::kTbmSetRange, 1,
                                     win::MakeLParam(10, 100));
            win::SendDlgItemMessageA(dialog, kEdit, win::kEmLimitText, 3, 0);
            win::SendDlgItemMessageA(dialog, kTab, win::kTcmInsertItemA, 0,
                                     reinterpret_cast<win::LParam>("a"));
            win::SendDlgItemMessageA(dialog, kTab, win::kTcmInsertItemA, 1,
                                     reinterpret_cast<win::LParam>("b"));
            // `lparam` is the value given to Run; 1 ends the dialog before it has been shown.
            if (lparam == 1) win::EndDialog(dialog, 77);
            return 1;
        case win::kWmCommand:
            if (win::LoWord(wparam) == win::kIdOkButton) {
                // The result carries the length of the log as well as the button: OK after nine
                // entries gives 49, and with an empty log 40.
                win::EndDialog(dialog, 40 + static_cast<int>(g_log.size()));
                return 1;
            }
            if (win::LoWord(wparam) == win::kIdCancelButton) {
                win::EndDialog(dialog, 2);
                return 1;
            }
            if (win::LoWord(wparam) == kNested && win::HiWord(wparam) == win::kBnClicked) {
                // The inner dialog runs its whole modal loop inside this call and logs to the same
                // g_log, so its entries come before the "inner" line. The owner's state is read
                // after the return, when it must be enabled again.
                const win::IntPtr inner = win::DialogBoxParamA(win::GetModuleHandle(), kTemplate,
                                                               dialog, &RecordingProc, 0);
                g_log.push_back("inner " + std::to_string(inner) + " owner enabled " +
                                std::to_string(win::IsWindowEnabled(dialog)));
                return 1;
            }
            g_log.push_back(Name(message, wparam, lparam));
            return 1;
        case win::kWmHScroll:
        case win::kWmNotify:
            g_log.push_back(Name(message, wparam, lparam));
            return 1;
        default:
            return 0;
    }
}

win::LResult PlainProc(Hwnd, win::Uint, win::WParam, win::LParam) {
    return 0;
}

class DialogModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset here as well as in TearDown, so that the test does not depend on what ran before
        // it in the process.
        Reset();
        win::RegisterDialogTemplate(&kControls);
        player_ = std::make_shared<ScriptedPlayer>();
        win::SetEventSource(player_);
        // The view is handed over as a raw pointer, so player_ has to stay alive while dialogs can
        // still be shown or destroyed.
        win::SetDialogView(player_.get());
        owner_ = win::CreateWindowHandle(&PlainProc);
        g_log.clear();
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
    }
    win::IntPtr Run(win::LParam param = 0) {
        return win::DialogBoxParamA(win::GetModuleHandle(), kTemplate, owner_, &RecordingProc,
                                    param);
    }
    static Hwnd Item(Hwnd dialog, int id) { return win::GetDlgItem(dialog, id); }

    std::shared_ptr<ScriptedPlayer> player_;
    Hwnd owner_ = nullptr;
};

TEST_F(DialogModelTest, PlayerInputArrivesAsTheControlsNotifications) {
    // Filled in by the steps while the dialog is open, since its controls are gone by the time Run
    // returns.
    std::wstring edit_text;
    win::LResult empty_combo = 0;
    player_->steps = {
        [](Hwnd d) { win::UserMoveSlider(Item(d, kSlider), 500); },
        [](Hwnd d) { EXPECT_FALSE(win::UserType(Item(d, kEdit), L"1a234")); },
        [&](Hwnd d) {
            edit_text = win::GetWindowTextW(Item(d, kEdit));
            empty_combo = win::SendDlgItemMessageA(d, kCombo, win::kCbGetCurSel, 0, 0);
            win::UserSelectItem(Item(d, kCombo), 0);  // no items: nothing happens
        },
        [](Hwnd d) { win::UserSelectTab(Item(d, kTab), 1); },
        [](Hwnd d) { win::UserSelectTab(Item(d, kTab), 1); },  // already selected
        [](Hwnd d) { win::UserClick(Item(d, kCheck)); },
        [](Hwnd d) {
            EXPECT_EQ(win::SendDlgItemMessageA(d, kCheck, win::kBmGetCheck, 0, 0), 1);
            // The owner is disabled for as long as the modal dialog runs; the check after Run sees
            // it enabled again.
            EXPECT_EQ(win::IsWindowEnabled(win::GetParent(d)), 0);
            win::UserClick(Item(d, win::kIdOkButton));
        },
    };
    // Nine entries, so OK returns 49. The slider asked for 500 stops at 100, the top of its range,
    // and neither the empty combo nor the second choice of the same tab adds an entry.
    const std::vector<std::string> expected = {
        "hscroll 4 100",   "hscroll 8 0",     // dragged past the range's end
        "command 11/768",                     // "1" (EN_CHANGE)
        "command 11/768",  "command 11/768",  // "2", "3"; "a" refused, "4" past the limit
        "command 11/1281",                    // EN_MAXTEXT
        "notify 13 -552",  "notify 13 -551",  // TCN_SELCHANGING, TCN_SELCHANGE
        "command 14/0",
    };
    EXPECT_EQ(Run(), 40 + static_cast<int>(expected.size()));
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(edit_text, L"123");
    EXPECT_EQ(empty_combo, win::kCbErr);
    EXPECT_EQ(win::IsWindowEnabled(owner_), 1);
    EXPECT_TRUE(win::ModelWindows().empty());
    EXPECT_EQ(player_->closed_for_lack_of_steps, 0);
}

TEST_F(DialogModelTest, EndDialogWhileOpeningReturnsWithoutShowing) {
    EXPECT_EQ(Run(/*param=*/1), 77);
    EXPECT_TRUE(player_->shown.empty());
    EXPECT_EQ(win::IsWindowEnabled(owner_), 1);
}

// The inner check box logs one entry, so the inner OK returns 41. That leaves the script empty,
// and the player closes the outer dialog, which returns 2 and accounts for the single count in
// closed_for_lack_of_steps.
TEST_F(DialogModelTest, NestedDialogsReturnTheirValuesAndEnableTheirOwners) {
    player_->steps = {
        [](Hwnd d) { win::UserClick(Item(d, kNested)); },
        // In the inner dialog: its check box, then OK.
        [](Hwnd d) { win::UserClick(Item(d, kCheck)); },
        [](Hwnd d) { win::UserClick(Item(d, win::kIdOkButton)); },
        // Back in the outer one: its close button.
    };
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"command 14/0", "inner 41 owner enabled 1"}));
    EXPECT_EQ(player_->closed_for_lack_of_steps, 1);
    EXPECT_EQ(win::IsWindowEnabled(owner_), 1);
}

TEST_F(DialogModelTest, WithoutAViewTheDefaultButtonAnswersAndUnknownTemplatesFail) {
    win::SetDialogView(nullptr);
    // 40 is the OK branch with an empty log: the template's default button was pressed without a
    // player.
    EXPECT_EQ(Run(), 40);
    EXPECT_EQ(win::DialogBoxParamA(win::GetModuleHandle(), 4711, owner_, &RecordingProc, 0), -1);
    EXPECT_EQ(win::CreateDialogParamA(win::GetModuleHandle(), 4711, owner_, &RecordingProc, 0),
              nullptr);
}

TEST_F(DialogModelTest, AQuitTakenByTheLoopEndsTheDialogAndIsPostedAgain) {
    player_->steps = {[](Hwnd) { win::PostQuitMessage(3); }};
    // The dialog ends through the OK branch with nothing logged, hence 40. The quit must still be
    // in the queue afterwards, with its code 3, for the loop outside the dialog to find.
    EXPECT_EQ(Run(), 40);
    win::Msg msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove));
    EXPECT_EQ(msg.message, win::kWmQuit);
    EXPECT_EQ(msg.wparam, 3u);
}

TEST_F(DialogModelTest, ControlQueriesOutsideTheirRangeAnswerErrors) {
    win::SetDialogView(nullptr);
    const Hwnd dialog =
        win::CreateDialogParamA(win::GetModuleHandle(), kTemplate, owner_, &RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    const Hwnd combo = Item(dialog, kCombo);
    EXPECT_EQ(win::SendMessage(combo, win::kCbSetCurSel, 0, 0), win::kCbErr);
    win::SendMessage(combo, win::kCbAddString, 0, reinterpret_cast<win::LParam>("x"));
    EXPECT_EQ(win::SendMessage(combo, win::kCbSetCurSel, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(combo, win::kCbGetItemData, 5, 0), win::kCbErr);
    // Index -1 clears the selection made above and still answers kCbErr, so the next query is what
    // shows that it took effect.
    EXPECT_EQ(win::SendMessage(combo, win::kCbSetCurSel, static_cast<win::WParam>(-1), 0),
              win::kCbErr);
    EXPECT_EQ(win::SendMessage(combo, win::kCbGetCurSel, 0, 0), win::kCbErr);
    // RecordingProc inserted two tabs, so index 9 does not exist.
    EXPECT_EQ(win::SendDlgItemMessageA(dialog, kTab, win::kTcmSetCurSel, 9, 0), -1);
    EXPECT_EQ(win::GetDlgItem(dialog, 4711), nullptr);
    EXPECT_TRUE(win::DestroyWindow(dialog));
    EXPECT_FALSE(win::IsWindow(combo));
}

// A list view's rows follow its columns; cells of missing rows or columns
// are refused.
TEST_F(DialogModelTest, AListViewKeepsItsColumnsAndRows) {
    // No view is needed here: the columns and rows are checked in the window's record.
    win::SetDialogView(nullptr);
    const Hwnd dialog =
        win::CreateDialogParamA(win::GetModuleHandle(), kTemplate, owner_, &RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    const auto send = [&](win::Uint message, win::WParam wparam, const void* param) {
        return win::SendDlgItemMessageA(dialog, kList, message, wparam,
                                        reinterpret_cast<win::LParam>(param));
    };
    const win::LvColumn name{.width = 120, .text = "Name"};
    const win::LvColumn value{.width = 40, .text = "Dec"};
    EXPECT_EQ(send(win::kLvmInsertColumnA, 0, &name), 0);
    // An index past the end appends: with one column present, 5 becomes 1.
    EXPECT_EQ(send(win::kLvmInsertColumnA, 5, &value), 1);
    const win::LvItem row{.item = 0, .text = "flag_a"};
    EXPECT_EQ(send(win::kLvmInsertItemA, 0, &row), 0);
    const win::LvItem cell{.sub_item = 1, .text = "-1"};
    EXPECT_EQ(send(win::kLvmSetItemTextA, 0, &cell), 1);
    const win::LvItem outside{.sub_item = 2, .text = "x"};
    // Two columns exist, 0 and 1, so a cell in column 2 is refused; the next call is refused for
    // its row, 3.
    EXPECT_EQ(send(win::kLvmSetItemTextA, 0, &outside), 0);
    EXPECT_EQ(send(win::kLvmSetItemTextA, 3, &cell), 0);
    EXPECT_EQ(send(win::kLvmGetItemCount, 0, nullptr), 1);
    const win::WindowRecord record = win::RecordOf(Item(dialog, kList));
    ASSERT_EQ(record.columns.size(), 2u);
    EXPECT_EQ(record.columns[1].heading, L"Dec");
    EXPECT_EQ(record.columns[1].width, 40);
    EXPECT_EQ(record.rows, (std::vector<std::vector<std::wstring>>{{L"flag_a", L"-1"}}));
    EXPECT_EQ(send(win::kLvmDeleteAllItems, 0, nullptr), 1);
    // `record` was taken before the rows were deleted, so the record has to be fetched again.
    EXPECT_TRUE(win::RecordOf(Item(dialog, kList)).rows.empty());
    EXPECT_TRUE(win::DestroyWindow(dialog));
}

}  // namespace
