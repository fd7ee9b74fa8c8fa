// The settings dialog's frame: the tab a command opens, the notification
// after closing and the runs without a display.
#include "app/settings_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog_box_mode.h"
#include "app/frame_hooks.h"
#include "app/menu_commands.h"
#include "app/mouse_cursor.h"
#include "app/settings_values.h"
#include "app/tests/shell_fakes.h"
#include "core/registry_values.h"
#include "platform/ui/dialog_input.h"
#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"

namespace {

using app_testing::ScriptedUser;

// A window whose procedure records messages plays the main window. Posted messages wait in the
// model's queue, so a test has to call `Drain` before it looks at `g_posted`.
class SettingsDialogTest : public ::testing::Test {
protected:
    // `Reset` comes first because it also resets the windows; a main window created before it
    // would be lost. `g_posted` is static and outlives each fixture object, so it is emptied here.
    void SetUp() override {
        Reset();
        g_posted.clear();
        window_ = win::CreateWindowHandle(&Record);
        app::set_main_window(window_);
    }
    // The application lets go of its main window handle before `Reset` clears the windows behind
    // it.
    void TearDown() override {
        app::set_main_window(nullptr);
        Reset();
    }
    static void Reset() {
        win::reset_dialogs_for_testing();
        win::reset_message_queue_for_testing();
        win::reset_windows_for_testing();
        reset_registry_values_for_testing();
        reset_settings_values_for_testing();
        app::reset_dialog_box_mode_for_testing();
        // Entering and leaving dialog box mode updates the cursor.
        app::reset_mouse_cursor_for_testing();
        win::reset_window_display_for_testing();
    }
    // Being static, it can be passed as a plain window procedure, and for the same reason the list
    // it fills is static too.
    static win::LResult Record(win::Hwnd, win::Uint message, win::WParam, win::LParam) {
        g_posted.push_back(message);
        return 0;
    }
    // Takes messages off the queue until none is left and sends each to its window's procedure,
    // which is how a posted notification reaches `Record`.
    static void Drain() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }
    // Reads the label from the control's record. A selection outside the items, such as -1 for
    // none, gives an empty string instead of an index past the list.
    static std::wstring SelectedTab(win::Hwnd dialog) {
        const win::WindowRecord tab =
            win::RecordOf(win::GetDlgItem(dialog, app::kSettingsTabControl));
        if (tab.selection < 0 || tab.selection >= static_cast<int>(tab.items.size())) return L"";
        return tab.items[static_cast<std::size_t>(tab.selection)];
    }
    static inline std::vector<win::Uint> g_posted;
    win::Hwnd window_ = nullptr;
};

TEST_F(SettingsDialogTest, CommandChoosesTheFirstTab) {
    // Two commands lead to the sound tab, and 12345, which belongs to no tab, falls back to index
    // 0.
    const struct {
        int command;
        const char* label;  // code page 932
        int tab;
    } cases[] = {
        {41050, "サウンド", 0}, {41012, "サウンド", 0}, {41013, "メッセージ", 1},
        {41015, "ボイス", 2},   {41014, "その他", 3},   {41011, "動作環境", 4},
        {12345, "サウンド", 0},
    };
    for (const auto& c : cases) {
        // Filled by the script and compared after the dialog has closed, so a script that never
        // ran fails on the empty label and the zero count.
        std::wstring shown;
        std::size_t tabs = 0;
        ScriptedUser user([&](win::Hwnd dialog) {
            shown = SelectedTab(dialog);
            tabs = win::RecordOf(win::GetDlgItem(dialog, app::kSettingsTabControl)).items.size();
            EXPECT_EQ(app::settings_tab_index(), c.tab) << c.command;
        });
        // Returns once the dialog has closed; `user` must exist before this call, since its script
        // runs while the dialog is open.
        app::_OpenConfig(c.command);
        EXPECT_EQ(shown, win::ToWide(win::kCodePageShiftJis, c.label)) << c.command;
        EXPECT_EQ(tabs, 5u);
    }
}

TEST_F(SettingsDialogTest, ClosingPostsOneNotificationAndLeavesDialogBoxMode) {
    // Two tab changes take place in one session, yet a single notification is expected: it belongs
    // to closing, not to switching.
    ScriptedUser user([](win::Hwnd dialog) {
        win::UserSelectTab(win::GetDlgItem(dialog, app::kSettingsTabControl), 3);
        EXPECT_EQ(app::settings_tab_index(), 3);
        win::UserSelectTab(win::GetDlgItem(dialog, app::kSettingsTabControl), 1);
        EXPECT_EQ(app::settings_tab_index(), 1);
    });
    app::_OpenConfig(41011);
    EXPECT_TRUE(user.in_dialog_box_mode);
    EXPECT_EQ(app::dialog_box_mode(), 0);
    EXPECT_EQ(app::settings_page_window(), nullptr);
    Drain();
    // Comparing the whole list catches a second notification as well as any other message sent to
    // the main window.
    EXPECT_EQ(g_posted, (std::vector<win::Uint>{app::kMsgSettingsChanged}));
}

TEST_F(SettingsDialogTest, SwitchingTabsReplacesThePageAndKeepsItsChanges) {
    ScriptedUser user([](win::Hwnd dialog) {
        const win::Hwnd tab = win::GetDlgItem(dialog, app::kSettingsTabControl);
        const win::Hwnd first = app::settings_page_window();
        ASSERT_NE(first, nullptr);
        // The edit is made on a page that the next tab change destroys, so 40 can only reappear if
        // it was kept outside the page's window.
        win::UserReplaceText(win::GetDlgItem(first, 1233), L"40");
        win::UserSelectTab(tab, 3);
        EXPECT_FALSE(win::IsWindow(first));
        win::UserSelectTab(tab, 0);
        const win::Hwnd again = app::settings_page_window();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(win::GetWindowTextW(win::GetDlgItem(again, 1233)), L"40");
        // The page lies on the frame, below the tab labels.
        EXPECT_EQ(win::GetParent(again), dialog);
    });
    app::_OpenConfig(41050);
    // Once the dialog has closed, the edited percentage must also be in the registry store, under
    // MasterVolume.
    std::int32_t stored = 0;
    ASSERT_TRUE(read_setting_dword("MasterVolume", &stored));
    EXPECT_EQ(stored, 40);
}

TEST_F(SettingsDialogTest, WithoutADisplayTheDialogEndsAtOnceAndStillNotifies) {
    // No `ScriptedUser` is set up here, so nobody would press a button; the call has to return by
    // itself.
    app::_OpenConfig(41012);
    EXPECT_EQ(app::dialog_box_mode(), 0);
    EXPECT_TRUE(win::ModelWindows().empty());
    Drain();
    EXPECT_EQ(g_posted, (std::vector<win::Uint>{app::kMsgSettingsChanged}));
}

}  // namespace
