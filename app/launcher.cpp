// The launcher dialog, its pages and its two timers.
#include "app/launcher.h"

#include <cstdio>
#include <string>

#include "app/dialog_resources.h"
#include "app/display_settings.h"
#include "app/launcher_resources.h"
#include "app/news_page.h"
#include "app/startup.h"
#include "app/startup_page.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/win/folders.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/timer.h"
#include "platform/win/window_display.h"
#include "vlib/pack.h"
#include "vlib/path_table.h"

namespace app {
namespace {

// Shows the dialog that precedes the game, with a news page and a settings page, and holds back
// its start button until the packs are ready. LauncherDlgProc passes messages to the handlers
// above it, which share the one g_launcher state, so only one launcher can run at a time. Two
// timers do the waiting by polling: one watches the packs, the other the key customiser's process.
// RunLauncher returns the button that ended the dialog; without a dialog view it pumps messages
// unseen until the packs are ready.
constexpr win::Uint kMbIconWarning = 0x30;

const char* const kLoadingCaption = "データを読み込んでいます...";
const char* const kStartCaption = "ゲームを開始します";
const char* const kNoModeQuestion =
    "対応している解像度がありません。\r\nこのままでは動作しないと思われます。\r\n\r\n"
    "　「フルスクリーンで表示」\r\n　「D3D9On12を優先する」\r\n\r\n"
    "等を変更してみてください。\r\n\r\n\r\nこのままゲームを起動しますか？";

// State of the open dialog, reset by OnInit. A timer field of 0 means that timer isn't running,
// and the handlers depend on this when deciding what to kill.
struct launcher_state_t {
    win::Hwnd page = nullptr;
    int tab = 0;
    int last_command = 0;
    win::ProcessHandle key_customiser = 0;
    std::uintptr_t watch_timer = 0;
    std::uintptr_t loading_timer = 0;
};

launcher_state_t g_launcher;
const std::vector<win::Event*>* g_test_pack_events = nullptr;

// Tests without waiting: the timeout of 0 returns at once, so the dialog stays responsive. All
// events must be signalled; with no events there is nothing to wait for and the answer is true.
bool PacksReady() {
    const std::vector<win::Event*> events =
        g_test_pack_events != nullptr ? *g_test_pack_events : pack_events();
    return events.empty() ||
           win::WaitForMultipleObjects(events, /*wait_all=*/true, 0) == win::kWaitObject0;
}

void ShowTab(win::Hwnd dialog, int tab, win::LParam param) {
    // The old page is destroyed first, so at most one page exists under the tab control.
    if (g_launcher.page != nullptr) win::DestroyWindow(g_launcher.page);
    g_launcher.tab = tab;
    g_launcher.page = CreateLauncherPage(win::GetDlgItem(dialog, kLauncherTabControl), tab, param);
}

void OnInit(win::Hwnd dialog) {
    win::SetClassIcon(dialog, kIconProgram);
    win::SetWindowTextA(dialog, app_description());
    win::ShowWindow(win::GetDlgItem(dialog, kManualLink), win::kSwHide);
    // Each label is inserted at the current item count, so it is appended. The resulting indexes,
    // 0 for news and 1 for settings, are the ones CreateLauncherPage and OnStart use.
    for (const char* label : {"お知らせ", "環境設定"})
        win::SendDlgItemMessageA(dialog, kLauncherTabControl, win::kTcmInsertItemA,
                                 static_cast<win::WParam>(win::SendDlgItemMessageA(
                                     dialog, kLauncherTabControl, win::kTcmGetItemCount, 0, 0)),
                                 reinterpret_cast<win::LParam>(label));
    win::SendDlgItemMessageA(dialog, kLauncherTabControl, win::kTcmSetCurSel, 0, 0);
    // The reset has to come before ShowTab and SetTimer, which store the page and the timer in
    // this state.
    g_launcher = launcher_state_t{};
    ShowTab(dialog, 0, 0);
    load_display_settings(nullptr);
    win::SetDlgItemTextA(dialog, win::kIdOkButton, kLoadingCaption);
    // The button stays disabled until OnLoadingTick finds the packs ready, so the game can't be
    // started from it earlier.
    win::EnableWindow(win::GetDlgItem(dialog, win::kIdOkButton), false);
    g_launcher.loading_timer = win::SetTimer(dialog, kLoadingTimer, kLauncherTimerMs, nullptr);
}

void OnLoadingTick(win::Hwnd dialog) {
    if (!PacksReady()) return;
    win::SetDlgItemTextA(dialog, win::kIdOkButton, kStartCaption);
    win::EnableWindow(win::GetDlgItem(dialog, win::kIdOkButton), true);
    // Stopping the timer makes the switch to the start caption happen once.
    win::KillTimer(dialog, kLoadingTimer);
    g_launcher.loading_timer = 0;
}

void OnWatchTick(win::Hwnd dialog) {
    // The handle stays open while the process runs, since this test needs it; after the end, both
    // timer and handle are released.
    if (!win::ProcessHasEnded(g_launcher.key_customiser)) return;
    win::KillTimer(dialog, kKeyCustomiserTimer);
    g_launcher.watch_timer = 0;
    win::CloseProcessHandle(&g_launcher.key_customiser);
}

void OnStart(win::Hwnd dialog) {
    // With no display mode listed, starting needs the user's consent. Otherwise the dialog ends
    // straight away.
    if (display_state().modes.entries.empty()) {
        if (g_launcher.tab != 1) {
            // Selecting a tab by message sends no change notification, so the page has to be
            // switched explicitly. The settings page is brought up because the question names
            // options to change.
            win::SendDlgItemMessageA(dialog, kLauncherTabControl, win::kTcmSetCurSel, 1, 0);
            ShowTab(dialog, 1, 1);
        }
        // The second button is the default, so simply pressing Enter answers no and returns to the
        // launcher.
        if (win::ShowMessageBox("", kNoModeQuestion, kMbYesNo | kMbIconWarning | kMbDefButton2) !=
            kIdYes)
            return;
    }
    win::EndDialog(dialog, kIdOk);
}

void RunKeyCustomiser(win::Hwnd dialog) {
    const std::string path = CPathTable::Get(path_category::kProgramFile, "padconfig.exe");
    // The customiser receives the dialog's window handle as decimal text: 0x1A2 becomes "418".
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(dialog));
    win::ProcessHandle process = 0;
    if (path.empty() || !win::CreateProcessA(path, {handle}, &process)) {
        win::ShowMessageBox("エラー", "キーカスタマイズを起動できませんでした。",
                            kMbOk | kMbIconWarning);
        return;
    }
    // The earlier watch is stopped first, so one timer follows the process started last.
    if (g_launcher.watch_timer != 0) win::KillTimer(dialog, kKeyCustomiserTimer);
    g_launcher.key_customiser = process;
    g_launcher.watch_timer = win::SetTimer(dialog, kKeyCustomiserTimer, kLauncherTimerMs, nullptr);
}

void OnDestroy(win::Hwnd dialog) {
    if (g_launcher.watch_timer != 0) win::KillTimer(dialog, kKeyCustomiserTimer);
    if (g_launcher.loading_timer != 0) win::KillTimer(dialog, kLoadingTimer);
    g_launcher.watch_timer = g_launcher.loading_timer = 0;
    // Closing the handle doesn't end the process, so a customiser still open outlives the
    // launcher.
    win::CloseProcessHandle(&g_launcher.key_customiser);
    // The page is a child window and goes with the dialog; clearing the handle keeps launcher_page
    // from returning a dead window.
    g_launcher.page = nullptr;
}

bool StartEnabled(win::Hwnd dialog) {
    return win::IsWindowEnabled(win::GetDlgItem(dialog, win::kIdOkButton)) != 0;
}

}  // namespace

// Templates are registered first, as creating a page looks them up by id. `param` reaches only the
// news page, the settings page gets 0, and an unknown tab gives null.
win::Hwnd CreateLauncherPage(win::Hwnd tab_control, int tab, win::LParam param) {
    RegisterLauncherDialogs();
    if (tab == 0)
        return win::CreateDialogParamA(win::GetModuleHandle(), kDialogNewsPage, tab_control,
                                       &NewsPageDlgProc, param);
    if (tab == 1)
        return win::CreateDialogParamA(win::GetModuleHandle(), kDialogStartupPage, tab_control,
                                       &StartupPageProc, 0);
    return nullptr;
}

win::IntPtr LauncherDlgProc(win::Hwnd dialog, win::Uint message, win::WParam wparam,
                            win::LParam lparam) {
    switch (message) {
        case win::kWmInitDialog:
            OnInit(dialog);
            return 1;
        case win::kWmTimer:
            if (wparam == kLoadingTimer) OnLoadingTick(dialog);
            if (wparam == kKeyCustomiserTimer) OnWatchTick(dialog);
            return 1;
        case win::kWmNotify: {
            const auto* header = reinterpret_cast<const win::NmHdr*>(lparam);
            if (header == nullptr) return 0;
            const int from = win::GetDlgCtrlID(header->from);
            if (header->code == win::kTcnSelChange && from == kLauncherTabControl) {
                const auto tab = static_cast<int>(win::SendDlgItemMessageA(
                    dialog, kLauncherTabControl, win::kTcmGetCurSel, 0, 0));
                // Pages opened by a tab change get 1, while the first page, from OnInit, gets 0.
                ShowTab(dialog, tab, 1);
                return 1;
            }
            if (header->code == win::kNmClick && from == kManualLink) {
                // The link stays hidden; were it shown, the shell would refuse
                // the file all the same (only pages of the doc folder open).
                const char* manual = CPathTable::Get(path_category::kDocument, "manual.pdf");
                win::ShellOpen(win::ToHostPath(std::string_view(manual)).string());
                return 1;
            }
            return 0;
        }
        case win::kWmCommand: {
            const int id = win::LoWord(wparam);
            g_launcher.last_command = id;
            // OnStart may leave the dialog open when the user answers no to its question.
            if (id == win::kIdOkButton) OnStart(dialog);
            if (id == win::kIdCancelButton) win::EndDialog(dialog, kIdCancel);
            if (id == kKeyCustomiserButton) RunKeyCustomiser(dialog);
            return 1;
        }
        case win::kWmDpiChanged:
            // The system sends this message to top-level windows, so the page has to be told
            // separately. The window test covers a stored handle whose window is already gone.
            if (g_launcher.page != nullptr && win::IsWindow(g_launcher.page))
                win::PostMessage(g_launcher.page, kMsgPageDpiChanged, wparam, lparam);
            return 1;
        case win::kWmClose:
            // Closing the window counts as cancelling.
            win::EndDialog(dialog, kIdCancel);
            return 1;
        case win::kWmDestroy:
            OnDestroy(dialog);
            return 0;
        default:
            return 0;
    }
}

int RunLauncher() {
    RegisterLauncherDialogs();
    if (win::dialog_view() != nullptr)
        return static_cast<int>(win::DialogBoxParamA(win::GetModuleHandle(), kDialogLauncher,
                                                     nullptr, &LauncherDlgProc, 0));
    const win::Hwnd dialog = win::CreateDialogParamA(win::GetModuleHandle(), kDialogLauncher,
                                                     nullptr, &LauncherDlgProc, 0);
    // If the unseen dialog can't be created, the start goes ahead as if it had been confirmed.
    if (dialog == nullptr) return kIdOk;
    // Nobody sees this launcher: it only waits for the packs, and ends at
    // once when they are already indexed rather than at its timer's tick.
    while (!StartEnabled(dialog) && !PacksReady()) {
        win::Msg msg;
        // This blocks until a message arrives; the loading timer's ticks wake it, so the loop's
        // condition is tested again.
        const int got = win::GetMessage(&msg, nullptr, 0, 0);
        // 0 is the quit message and a negative value a failure; both leave the loop, and the
        // result is still kIdOk.
        if (got <= 0) {
            // As a modal dialog's loop does: the quit message ends the
            // launcher as its default button and stays for the main loop.
            if (got == 0) win::PostQuitMessage(static_cast<int>(msg.wparam));
            break;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    // This dialog isn't modal, so it must be destroyed by hand; that sends kWmDestroy, and
    // OnDestroy stops the timers.
    win::DestroyWindow(dialog);
    return kIdOk;
}

// Only the pointer is kept, so the list must outlive its use; null goes back to the real pack
// events.
void set_launcher_pack_events_for_testing(const std::vector<win::Event*>* events) {
    g_test_pack_events = events;
}

win::Hwnd launcher_page() {
    return g_launcher.page;
}

// Unlike the page, the tab number survives the dialog's end and changes only with the next ShowTab
// or OnInit.
int launcher_tab() {
    return g_launcher.tab;
}

}  // namespace app
