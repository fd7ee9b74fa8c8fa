// The settings dialog's frame: the tabs, the life of the current page and the
// notification to the running game.
#include "app/settings_dialog.h"

#include <array>

#include "app/dialog_box_mode.h"
#include "app/dialog_resources.h"
#include "app/environment_page.h"
#include "app/frame_hooks.h"
#include "app/menu_commands.h"
#include "app/message_page.h"
#include "app/misc_page.h"
#include "app/voice_page.h"
#include "app/volume_page.h"
#include "platform/win/message_queue.h"

namespace app {
namespace {

// One tab: its label, the menu command that opens the dialog on it, and the template and procedure
// its page is created from.
struct settings_tab_t {
    const char* label;  // code page 932
    int command;
    int page_template;
    win::DlgProc page;
};

// Tabs in display order.
constexpr std::array<settings_tab_t, 5> kTabs = {{
    {"サウンド", kCommandConfigSound, kPageVolume, &VolumePageProc},
    {"メッセージ", kCommandConfigMessage, kPageMessage, &MessagePageProc},
    {"ボイス", kCommandConfigVoice, kPageVoice, &VoicePageProc},
    {"その他", kCommandConfigOther, kPageMisc, &MiscPageProc},
    {"動作環境", kCommandConfigEnvironment, kPageEnvironment, &EnvironmentPageProc},
}};

// Which page window exists and which tab it belongs to. There is one such state for the whole
// program, so only one settings dialog can be open at a time.
struct frame_state_t {
    win::Hwnd page = nullptr;
    int tab = 0;
};

frame_state_t& frame_state() {
    static frame_state_t state;
    return state;
}

// Destroys the current page (which saves its settings) and creates the page
// of tab `index` on the tab control.
void ShowPage(win::Hwnd dialog, int index) {
    frame_state_t& state = frame_state();
    // The old page must go before the new one is created: it saves its settings while being
    // destroyed, and the new page reads them while being created.
    if (state.page != nullptr) win::DestroyWindow(state.page);
    // Cleared so that settings_page_window() does not hand out the destroyed window while the next
    // page is being created.
    state.page = nullptr;
    state.tab = index;
    const settings_tab_t& tab = kTabs[static_cast<std::size_t>(index)];
    // The page starts as a child of the tab control; PlaceSettingsPage moves it onto the dialog.
    state.page = win::CreateDialogParamA(win::GetModuleHandle(), tab.page_template,
                                         win::GetDlgItem(dialog, kSettingsTabControl), tab.page, 0);
}

void InitFrame(win::Hwnd dialog, int command) {
    // The state outlives the dialog, so the tab of an earlier opening is still in it.
    frame_state().tab = 0;
    for (std::size_t i = 0; i < kTabs.size(); ++i)
        win::SendDlgItemMessageA(dialog, kSettingsTabControl, win::kTcmInsertItemA, i,
                                 reinterpret_cast<win::LParam>(kTabs[i].label));
    const int index = SettingsTabForCommand(command);
    win::SendDlgItemMessageA(dialog, kSettingsTabControl, win::kTcmSetCurSel,
                             static_cast<win::WParam>(index), 0);
    // Setting the selection by message sends no TCN_SELCHANGE, so the first page has to be shown
    // explicitly.
    ShowPage(dialog, index);
}

}  // namespace

// Searches the table because the command numbers do not follow the tab order: 41014 opens tab 3,
// while 41015 opens tab 2.
int SettingsTabForCommand(int command) {
    for (std::size_t i = 0; i < kTabs.size(); ++i)
        if (kTabs[i].command == command) return static_cast<int>(i);
    return 0;
}

win::IntPtr SettingsDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                            win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            InitFrame(dialog, static_cast<int>(lparam));
            return 1;
        case win::kWmNotify: {
            const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
            // The null test has to come first, since the other two read the header. Notifications
            // from other controls and of other kinds are left unhandled.
            if (header == nullptr || header->code != win::kTcnSelChange ||
                win::GetDlgCtrlID(header->from) != kSettingsTabControl)
                return 0;
            const auto index = static_cast<int>(
                win::SendDlgItemMessageA(dialog, kSettingsTabControl, win::kTcmGetCurSel, 0, 0));
            // TCM_GETCURSEL answers -1 when no tab is selected; the range test keeps that from
            // indexing kTabs.
            if (index >= 0 && index < static_cast<int>(kTabs.size())) ShowPage(dialog, index);
            return 1;
        }
        case win::kWmCommand:
            // OK and Cancel do the same. Cancel discards nothing, because the page saves its
            // settings when it is destroyed.
            if (win::LoWord(wparam) != win::kIdOkButton &&
                win::LoWord(wparam) != win::kIdCancelButton)
                return 0;
            win::EndDialog(dialog, 0);
            return 1;
        case win::kWmClose:
            win::EndDialog(dialog, 0);
            return 1;
        case win::kWmDestroy:
            // Ending the dialog destroys the page, which saves its settings.
            frame_state().page = nullptr;
            return 0;
        default:
            return 0;
    }
}

// The command travels as the creation parameter to InitFrame, which turns it into a tab.
void _OpenConfig(int command) {
    RegisterShellDialogs();
    EnableDialogBox(true);
    win::DialogBoxParamA(win::GetModuleHandle(), kDialogSettings, main_window(), &SettingsDlgProc,
                         command);
    EnableDialogBox(false);
    // Posted rather than sent, so the main window handles it from its message queue, after
    // dialog-box mode has been switched off.
    win::PostMessage(main_window(), kMsgSettingsChanged, 0, 0);
}

win::Hwnd settings_page_window() {
    return frame_state().page;
}

int settings_tab_index() {
    return frame_state().tab;
}

}  // namespace app
