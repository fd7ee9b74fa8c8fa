// The main window procedure.
#include "app/main_window.h"

#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/dialog_box_mode.h"
#include "app/dialog_resources.h"
#include "app/disguise.h"
#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/input_text_dialog.h"
#include "app/loop_flags.h"
#include "app/menu_commands.h"
#include "app/message_loop.h"
#include "app/mouse_cursor.h"
#include "app/older_menus.h"
#include "app/screen_mode.h"
#include "app/screen_switch_dialog.h"
#include "app/settings_values.h"
#include "app/shell_sound.h"
#include "core/debug_overlay.h"
#include "core/input_device.h"
#include "core/process.h"
#include "core/registry_values.h"
#include "core/shell.h"
#include "core/version_info.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/toolkit_view.h"
#include "platform/win/input_method.h"
#include "platform/win/instance_lock.h"
#include "platform/win/message_queue.h"
#include "platform/win/system_window.h"
#include "platform/win/timer.h"
#include "platform/win/window_display.h"
#include "platform/win/window_keys.h"
#include "platform/win/window_messages.h"

namespace app {
namespace {

main_window_state_t g_state;
win::Hwnd g_window = nullptr;
std::uint32_t g_system_window = 0;
std::shared_ptr<win::Menu> g_menu;

bool FullScreen() {
    return windowed_flag() == 0;
}

bool DisguiseActive() {
    return active_disguise() != nullptr;
}

void PauseGame() {
    loop_flags().pause = 1;
}

void ResumeGame() {
    loop_flags().pause = 0;
}

// Re-reads the input state, or clears it while the game is paused.
void RefreshInput(bool clear) {
    vessik::core::input_device().refresh(clear);
}

using vessik::core::kAllInputDevices;

constexpr std::size_t kTypedLimit = 79;

void Typed(char c) {
    if (g_state.typed.size() > kTypedLimit - 1) g_state.typed.erase(0, 1);
    g_state.typed += c;
}

// Restores a minimised window and shows a hidden one.
void BringBack(win::Hwnd window) {
    if (win::IsIconic(window)) {
        win::ShowWindow(window, win::kSwRestore);
    } else if (!win::IsWindowVisible(window)) {
        win::ShowWindow(window, win::kSwShowNa);
    }
}

// The quit path (0x40a): a windowed window is brought back so that its
// rectangle can be stored; then it is hidden and destroyed.
void Quit(win::Hwnd window) {
    g_state.closing = true;
    g_state.quitting = true;
    if (!FullScreen()) BringBack(window);
    SaveWindowRect();
    win::ShowWindow(window, win::kSwHide);
    win::SendMessage(window, win::kWmDestroy, 0, 0);
    win::DestroyWindowHandle(window);
}

menu_context_t MenuContext() {
    const settings_values_t& settings = settings_values();
    menu_context_t context;
    context.disguise_active = DisguiseActive();
    context.can_show_disguise = DisguiseAvailable();
    context.full_screen = FullScreen();
    context.capture_format = settings.CaptureFormat;
    context.connect_network = settings.ConnectNetwork != 0;
    context.user_account_stored = !settings.UserAccount.empty();
    context.menus_idle = older_menus().all_idle();
    const std::vector<CProcess*>& processes = ProcessList();
    context.top_process_is_script = !processes.empty() && processes.back() != nullptr &&
                                    std::string_view(processes.back()->Name()) == "Script";
    return context;
}

// Sleeps `ms`; in steps of 80 ms while the main window stays in front when
// `stepped` is set.
void Wait(win::Dword ms, bool stepped) {
    if (!stepped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const win::Dword steps = (ms + 79) / 80;
    for (win::Dword i = 0; i < steps && vessik::core::shell().main_window_active(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

// Every 10 ms until the clock runs again: then the input devices are taken
// back, the input state is read again and the timer ends.
void InputResumeTimerProc(win::Hwnd window, win::Uint, std::uintptr_t id, win::Dword) {
    if (frame_state().clock_running == 0) return;
    vessik::core::input_device().set_acquire(kAllInputDevices, true);
    RefreshInput(loop_flags().pause != 0);
    win::KillTimer(window, id);
}

}  // namespace

main_window_state_t& main_window_state() {
    return g_state;
}

std::uint32_t main_system_window() {
    return g_system_window;
}

void DestroyMainSystemWindow() {
    win::EndWindowHost();
    win::DestroySystemWindow(g_system_window);
    g_system_window = 0;
}

win::Menu* main_menu() {
    return g_menu.get();
}

win::Hwnd CreateMainWindow() {
    // The single-instance test: another copy holds the lock.
    if (!win::ClaimSingleInstance()) return nullptr;
    if (g_window != nullptr && win::IsWindow(g_window)) return nullptr;
    g_menu = LoadMainMenu();
    PrepareMainMenu(*g_menu);
    RegisterMainAccelerators();
    g_window = win::CreateWindowHandle(&MainWndProc);
    set_main_window(g_window);
    const char* diagnostic = std::getenv("SOLVENK_DIAGNOSTIC");
    g_state.diagnostic_mode =
        diagnostic != nullptr && *diagnostic != '\0' && std::string_view(diagnostic) != "0";
    RegisterShellDialogs();
    win::SetClassIcon(g_window, kIconProgram);
    win::SendMessage(g_window, win::kWmCreate, 0, 0);
    const screen_size_t size = base_screen_size();
    g_system_window = win::CreateSystemWindow(g_window, app_description(), size.width, size.height);
    // Windowed, the menu bar sits above the game in a top level of the
    // toolkit's (without one, Alt alone opens the menu as a pop-up).
    win::HostWindowWithMenuBar(g_window, g_system_window, *g_menu);
    win::SetWindowTextA(g_window, app_description());
    win::ShowWindow(g_window, win::kSwShow);
    return g_window;
}

void OnActivationChange(win::Hwnd window, bool active) {
    g_state.active = active;
    if (frame_device() == nullptr) return;
    const bool full_screen = FullScreen();
    if (full_screen && g_state.closing) return;
    const bool disguise = DisguiseActive();
    bool running = true;
    if (full_screen && !active) {
        // The active disguise, or the one being built, chooses how the
        // window leaves the screen.
        TDISGUISE* shown = active_disguise();
        if (shown == nullptr) shown = disguise_under_construction();
        win::ShowWindow(window,
                        shown != nullptr ? shown->ShowCommand(win::kSwMinimize) : win::kSwMinimize);
    } else if (full_screen && active && win::IsIconic(window)) {
        // Restored here: this window system keeps a minimised window
        // minimised when it is only shown.
        win::ShowWindow(window, win::kSwRestore);
    }
    if (!active) {
        running = settings_values().PauseInactive == 0 && !full_screen && !win::IsIconic(window);
    }
    frame_state().clock_running = running ? 1 : 0;
    write_registry_dword(!active && running ? 1 : 0, L"main", "SafetyPause");
    if (!running) {
        PauseGame();
    } else if (!disguise) {
        ResumeGame();
    }
    shell_sound_i& sound = shell_sound();
    sound.pause_music(!running);
    if (running) {
        sound.restart_looping_sounds();
    } else {
        sound.stop_all_sounds();
    }
    vessik::core::input_device_i& input = vessik::core::input_device();
    input.set_acquire(kAllInputDevices, active);
    if (active) RefreshInput(loop_flags().pause != 0);
}

void CloseInputMethod(win::Hwnd) {
    if (win::InputMethodOpen()) win::CloseInputMethodComposition();
}

namespace {

// System commands the window swallows: the screen saver and monitor power
// always; in full screen, while the window is shown and not minimised,
// everything but closing and restoring.
bool SwallowSystemCommand(win::Hwnd window, win::WParam wparam) {
    const win::Uint command = static_cast<win::Uint>(wparam) & 0xFFF0;
    if (command == win::kScScreenSave || command == win::kScMonitorPower) return true;
    if (!FullScreen() || !win::IsWindowVisible(window) || win::IsIconic(window)) return false;
    return command != win::kScClose && command != win::kScRestore;
}

// Over the client area a picture cursor replaces the system cursor; in full
// screen, touching the top edge with no button down opens the pop-up menu.
void OnMouseMove(win::Hwnd window, win::WParam wparam, win::LParam lparam, bool disguise) {
    const int x = win::XFromLParam(lparam);
    const int y = win::YFromLParam(lparam);
    if (!cursor_table().empty() && !CursorImageIsWindowsCursor()) {
        win::SetArrowCursor(false);
        if (CanUseHardwareCursor()) {
            ShowHardwareCursor(true, /*force=*/true);
            MoveHardwareCursor(x, y);
        }
    }
    if (!FullScreen()) return;
    constexpr win::WParam kButtons =
        win::kMkLButton | win::kMkRButton | win::kMkMButton | win::kMkXButton1 | win::kMkXButton2;
    if (y >= 1 || (wparam & kButtons) != 0) return;
    if (disguise && settings_values().FullScreenDisguiseType != 1) return;
    RequestFullScreenPopup(window);
}

// Windowed, the client area keeps the base screen size. With this window
// system the frame lies outside the window's size, so the window's rectangle
// is its client rectangle and refitting gives it the base size again.
void RefitFrame(win::Hwnd window) {
    if (windowed_flag() != 0) {
        win::Rect rect;
        const screen_size_t size = base_screen_size();
        if (win::GetWindowRect(window, &rect) &&
            (rect.right - rect.left != size.width || rect.bottom - rect.top != size.height))
            win::MoveWindow(window,
                            {rect.left, rect.top, rect.left + size.width, rect.top + size.height});
    }
    if (TDISGUISE* disguise = active_disguise()) disguise->OnLayoutChanged();
}

// Alt pressed and released alone opens the menu: in full screen the pop-up,
// windowed the main menu at the window's top-left corner (its chosen command
// arrives as a posted WM_COMMAND); windowed, Alt and a letter open the bar's
// menu of that mnemonic. Alt+F4, Alt+Enter and F10 keep their
// accelerators, since any other key in between cancels: a key whose press
// an accelerator took comes to the window as the accelerator's command.
void TrackAltAlone(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam) {
    const bool alt = wparam == static_cast<win::WParam>(win::kVkMenu);
    switch (message) {
        case win::kWmSysKeyDown:
            if (alt && (static_cast<win::Dword>(lparam) & win::kKeyWasDownBit) == 0) {
                g_state.alt_alone = true;
                return;
            }
            if (!alt) g_state.alt_alone = false;
            // Alt and a letter open the bar's menu of that mnemonic.
            if (wparam >= 'A' && wparam <= 'Z' && !FullScreen() && g_menu != nullptr &&
                !DisguiseActive())
                win::OpenToolkitMenuBar(static_cast<char>(wparam));
            return;
        case win::kWmCommand:
            if (win::HiWord(wparam) == 1) g_state.alt_alone = false;
            return;
        case win::kWmKeyDown:
        case win::kWmLButtonDown:
        case win::kWmRButtonDown:
        case win::kWmMButtonDown:
            g_state.alt_alone = false;
            return;
        case win::kWmSysKeyUp:
        case win::kWmKeyUp:
            if (!alt || !g_state.alt_alone) return;
            g_state.alt_alone = false;
            if (FullScreen()) {
                RequestFullScreenPopup(window);
            } else if (g_menu != nullptr && !DisguiseActive() && !win::OpenToolkitMenuBar()) {
                win::Rect rect;
                win::GetWindowRect(window, &rect);
                win::TrackPopupMenuEx(*g_menu, 0, rect.left, rect.top, window);
            }
            return;
        default:
            return;
    }
}

// The states of an opened menu level: the menu bar's windowed, the
// full-screen pop-up's otherwise.
void OnInitMenuPopup(win::Menu* level) {
    win::Menu* popup = full_screen_popup();
    win::Menu* menu = FullScreen() && popup != nullptr ? popup : g_menu.get();
    if (menu == nullptr || level == nullptr) return;
    UpdateMenuStates(*menu, *level, MenuContext(), scenario().flags(), title_menus().menu_stack());
    UpdateSlotItems(*menu, title_menus().slot_menu_items());
}

// The first stage: handlers that run before the top process sees the
// message. True when the procedure returns `result` at once.
bool FirstStage(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam,
                win::LResult& result) {
    const bool disguise = DisguiseActive();
    result = 0;
    TrackAltAlone(window, message, wparam, lparam);
    switch (message) {
        case win::kWmCreate:
            g_state.closing = false;
            win::PostMessage(window, kMsgCreated, 0, 0);
            return false;
        case win::kWmDestroy:
        case kMsgQuit:
            g_state.closing = true;
            return false;
        case win::kWmSize:
            if (wparam == win::kSizeRestored) {
                win::SendMessage(window, kMsgActivation, 1, 0);
                win::PostMessage(window, kMsgRefitFrame, 0, 0);
            } else if (wparam == win::kSizeMinimized) {
                win::SendMessage(window, kMsgActivation, 0, 0);
            }
            return false;
        case win::kWmActivate:
            if (win::LoWord(wparam) == kWaClickActive) g_state.click_activation = true;
            if (win::LoWord(wparam) != win::kWaInactive && !disguise) CloseInputMethod(window);
            return false;
        case win::kWmActivateApp:
            win::SendMessage(window, kMsgActivation, wparam != 0 ? 1 : 0, 0);
            return false;
        case win::kWmGetMinMaxInfo:
            if (auto* info = reinterpret_cast<win::MinMaxInfo*>(lparam)) {
                info->max_size_x = info->max_size_y = kMaxWindowExtent;
                info->max_track_size_x = info->max_track_size_y = kMaxWindowExtent;
            }
            return true;
        case win::kWmNcMouseMove:
            if (CanUseHardwareCursor()) {
                ShowHardwareCursor(false, /*force=*/true);
                win::SetArrowCursor(true);
            }
            return true;
        case win::kWmSysCommand:
            return SwallowSystemCommand(window, wparam);
        case win::kWmMouseMove:
            OnMouseMove(window, wparam, lparam, disguise);
            return false;
        case win::kWmLButtonDown:
        case win::kWmRButtonDown:
        case win::kWmMButtonDown:
            if (!g_state.click_activation) return false;
            g_state.click_activation = false;
            RefreshInput(loop_flags().pause != 0);
            return true;
        case kWmEnterSizeMove:
            PauseGame();
            return false;
        case kWmExitSizeMove:
            if (!disguise) ResumeGame();
            return false;
        case win::kWmImeNotify:
            if (wparam == win::kImnOpenStatusWindow || wparam == win::kImnSetOpenStatus)
                win::PostMessage(window, kMsgCloseInputMethod, 0, 0);
            return false;
        case win::kWmDpiChanged:
        case kMsgRefitFrame:
            RefitFrame(window);
            return false;
        case kMsgActivation:
            OnActivationChange(window, wparam != 0);
            return false;
        default:
            return false;
    }
}

}  // namespace

win::LResult MainWndProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                         win::LParam lparam) {
    if (TDISGUISE* disguise = active_disguise();
        disguise != nullptr && disguise->FilterMessage(window, message, wparam, lparam) == 0)
        return 0;
    if (vessik::core::input_device().process_message(window, message, wparam, lparam)) return 1;
    win::LResult result = 0;
    if (FirstStage(window, message, wparam, lparam, result)) return result;
    // The top process's filter is the one that can consume the message; the
    // older menus follow what it lets through.
    if (InputProcessList(window, message, wparam, lparam) == 0) return 0;
    older_menus().on_window_message(message);
    const bool disguise = DisguiseActive();
    switch (message) {
        case win::kWmDestroy:
            g_state.destroyed = true;
            g_state.quitting = true;
            DestroyFullScreenPopup();
            g_window = nullptr;
            set_main_window(nullptr);
            win::PostQuitMessage(0);
            return 0;
        case win::kWmPaint:
            if (loop_flags().loop_running != 0) run_one_frame(false);
            return 0;
        case win::kWmClose:
            if (disguise) {
                // The disguise asks its own question; staying keeps everything.
                if (active_disguise()->ConfirmQuit(nullptr, nullptr, 0) == 1) {
                    g_state.closing = false;
                } else {
                    Quit(window);
                }
                return 0;
            }
            BringBack(window);
            // The game's own quit question follows; without it the window quits.
            if (!title_menus().ask_quit()) win::PostMessage(window, kMsgQuit, 0, 0);
            g_state.closing = false;
            return 0;
        case kMsgQuit:
            Quit(window);
            return 0;
        case kMsgWait:
            Wait(static_cast<win::Dword>(wparam), lparam != 0);
            return 0;
        case kMessageInputResume:
            if (vessik::core::input_device_seam().registered())
                win::SetTimer(nullptr, 0, /*elapse_ms=*/10, &InputResumeTimerProc);
            return 0;
        case kMessageInputText:
            ShowInputTextRequest(lparam, &InputTextDialog);
            return 0;
        case kWmEnterMenuLoop:
            PauseGame();
            vessik::core::input_device().set_acquire(kAllInputDevices, false);
            return 0;
        case kWmExitMenuLoop:
            if (!disguise) ResumeGame();
            RefreshInput(/*clear=*/true);
            return 0;
        case kMsgCloseInputMethod:
            if (!disguise) CloseInputMethod(window);
            return 1;
        case kMsgMessageBox: {
            std::unique_ptr<message_box_request_t> request(
                reinterpret_cast<message_box_request_t*>(lparam));
            if (request == nullptr) return 0;
            EnableDialogBox(true);
            const int answer = win::ShowMessageBox(request->caption.c_str(), request->text.c_str(),
                                                   request->style);
            if (answer == request->expected) win::PostMessage(window, kMsgQuit, 0, 0);
            EnableDialogBox(false);
            return 0;
        }
        case kMessageScreenSwitchFailed: {
            EnableDialogBox(true);
            const int to_window = static_cast<int>(lparam);
            const int answer = ScreenSwitchErrorDialog(window, to_window);
            if (answer == kScreenSwitchQuit) win::PostMessage(window, kMsgQuit, 0, 0);
            EnableDialogBox(false);
            return 0;
        }
        case win::kWmChar:
            Typed(static_cast<char>(wparam));
            vessik::debugdraw::type_character(static_cast<char>(wparam));
            return 0;
        case win::kWmKeyUp:
            if (wparam == static_cast<win::WParam>(win::kVkSnapshot) &&
                win::GetKeyState(win::kVkShift) < 0)
                scenario().dump_state();
            return 0;
        case win::kWmKeyDown:
            if (wparam == static_cast<win::WParam>(win::kVkPause) && !disguise) {
                loop_flags().single_step = 0;
                loop_flags().pause = loop_flags().pause != 0 ? 0 : 1;
                return 0;
            }
            if (wparam == static_cast<win::WParam>(win::kVkSpace) && loop_flags().pause != 0 &&
                !disguise) {
                loop_flags().single_step = 1;
                loop_flags().pause = 0;
                return 0;
            }
            return 0;
        case win::kWmInitMenuPopup:
            OnInitMenuPopup(reinterpret_cast<win::Menu*>(wparam));
            return 0;
        case win::kWmCommand:
            HandleMenuCommand(window, wparam);
            return 0;
        default:
            return 0;
    }
}

void reset_main_window_for_testing() {
    if (g_window != nullptr) win::DestroyWindowHandle(g_window);
    g_window = nullptr;
    set_main_window(nullptr);
    g_menu.reset();
    DestroyFullScreenPopup();
    DestroyMainSystemWindow();
    g_state = main_window_state_t{};
}

}  // namespace app
