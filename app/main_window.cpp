// The main window procedure.
#include "app/main_window.h"

#include <thread>

#include "app/dialog_box_mode.h"
#include "app/frame_function.h"
#include "app/frame_hooks.h"
#include "app/game_services.h"
#include "app/input_hook.h"
#include "app/loop_flags.h"
#include "app/menu_commands.h"
#include "app/message_loop.h"
#include "app/screen_mode.h"
#include "app/settings_values.h"
#include "app/shell_services.h"
#include "core/registry_values.h"
#include "core/shell.h"
#include "core/version_info.h"
#include "platform/ui/message_box.h"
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

bool Query(const std::function<bool()>& query) {
    return query && query();
}

void Call(const std::function<void()>& hook) {
    if (hook) hook();
}

constexpr std::size_t kTypedLimit = 79;

void Typed(char c) {
    if (g_state.typed.size() > kTypedLimit - 1) g_state.typed.erase(0, 1);
    g_state.typed += c;
}

// The quit path (0x40a): store the window rectangle, then destroy.
void Quit(win::Hwnd window) {
    g_state.closing = true;
    g_state.quitting = true;
    Call(shell_services().save_window_rect);
    win::SendMessage(window, win::kWmDestroy, 0, 0);
    win::DestroyWindowHandle(window);
}

menu_context_t MenuContext() {
    const shell_services_t& shell = shell_services();
    const settings_values_t& settings = settings_values();
    menu_context_t context;
    context.disguise_active = Query(shell.disguise_active);
    context.can_show_disguise = Query(shell.can_toggle_disguise);
    context.full_screen = Query(shell.full_screen);
    context.capture_format = settings.CaptureFormat;
    context.connect_network = settings.ConnectNetwork != 0;
    context.user_account_stored = !settings.UserAccount.empty();
    const game_services_t& game = game_services();
    const char* top = game.top_process_name ? game.top_process_name() : "";
    context.top_process_is_script = top != nullptr && std::string_view(top) == "Script";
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
    input_set_acquire(0xFFFFFFFFu, true);
    input_refresh(loop_flags().pause);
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
    win::SendMessage(g_window, win::kWmCreate, 0, 0);
    const screen_size_t size = base_screen_size();
    g_system_window = win::CreateSystemWindow(g_window, app_description(), size.width, size.height);
    win::SetWindowTextA(g_window, app_description());
    win::ShowWindow(g_window, win::kSwShow);
    return g_window;
}

void OnActivationChange(win::Hwnd, bool active) {
    g_state.active = active;
    shell_services_t& shell = shell_services();
    if (!Query(shell.device_exists)) return;
    const bool full_screen = Query(shell.full_screen);
    if (full_screen && g_state.closing) return;
    const bool disguise = Query(shell.disguise_active);
    bool running = true;
    if (full_screen && !active) {
        if (shell.show_window) shell.show_window(/*minimize=*/true);
    } else if (full_screen && active && Query(shell.minimized)) {
        if (shell.show_window) shell.show_window(/*minimize=*/false);
    }
    if (!active) {
        running = settings_values().PauseInactive == 0 && !full_screen && !Query(shell.minimized);
    }
    if (shell.set_clock_running) shell.set_clock_running(running);
    write_registry_dword(!active && running ? 1 : 0, L"main", "SafetyPause");
    if (!running) {
        Call(shell.pause_game);
    } else if (!disguise) {
        Call(shell.resume_game);
    }
    if (shell.music_pause) shell.music_pause(!running);
    if (running) {
        Call(shell.restart_looping_sounds);
    } else {
        Call(shell.stop_all_sounds);
    }
    if (input_object() != nullptr) {
        input_set_acquire(0xFFFFFFFFu, active);
        if (active) input_refresh(loop_flags().pause);
    }
}

win::LResult MainWndProc(win::Hwnd window, win::Uint message, win::WParam wparam,
                         win::LParam lparam) {
    shell_services_t& shell = shell_services();
    if (shell.input_message && shell.input_message(window, message, wparam, lparam)) return 1;
    const bool disguise = Query(shell.disguise_active);
    switch (message) {
        case win::kWmCreate:
            g_state.closing = false;
            win::PostMessage(window, kMsgCreated, 0, 0);
            break;
        case win::kWmDestroy:
        case kMsgQuit:
            g_state.closing = true;
            break;
        case win::kWmSize:
            if (wparam == win::kSizeRestored) {
                win::SendMessage(window, kMsgActivation, 1, 0);
                win::PostMessage(window, kMsgRefitFrame, 0, 0);
            } else if (wparam == win::kSizeMinimized) {
                win::SendMessage(window, kMsgActivation, 0, 0);
            }
            break;
        case win::kWmActivate:
            if (win::LoWord(wparam) == kWaClickActive) g_state.click_activation = true;
            if (win::LoWord(wparam) != win::kWaInactive && !disguise)
                Call(shell.close_input_method);
            break;
        case win::kWmActivateApp:
            win::SendMessage(window, kMsgActivation, wparam != 0 ? 1 : 0, 0);
            break;
        case win::kWmLButtonDown:
        case win::kWmRButtonDown:
        case win::kWmMButtonDown:
            if (g_state.click_activation) {
                g_state.click_activation = false;
                input_refresh(loop_flags().pause);
                return 0;
            }
            break;
        case kWmEnterSizeMove:
            Call(shell.pause_game);
            break;
        case kWmExitSizeMove:
            if (!disguise) Call(shell.resume_game);
            break;
        case kMsgActivation:
            OnActivationChange(window, wparam != 0);
            break;
        default:
            break;
    }
    switch (message) {
        case win::kWmDestroy:
            g_state.destroyed = true;
            g_state.quitting = true;
            g_window = nullptr;
            set_main_window(nullptr);
            win::PostQuitMessage(0);
            return 0;
        case win::kWmPaint:
            if (loop_flags().loop_running != 0) run_one_frame(false);
            return 0;
        case win::kWmClose:
            // The game's own quit question follows; without it the window quits.
            if (game_services().ask_quit) {
                game_services().ask_quit();
            } else {
                win::PostMessage(window, kMsgQuit, 0, 0);
            }
            g_state.closing = false;
            return 0;
        case kMsgQuit:
            Quit(window);
            return 0;
        case kMsgWait:
            Wait(static_cast<win::Dword>(wparam), lparam != 0);
            return 0;
        case kMessageInputResume:
            if (input_object() != nullptr)
                win::SetTimer(nullptr, 0, /*elapse_ms=*/10, &InputResumeTimerProc);
            return 0;
        case kMessageInputText:
            ShowInputTextRequest(lparam, shell.text_input_dialog);
            return 0;
        case kWmEnterMenuLoop:
            Call(shell.pause_game);
            input_set_acquire(0xFFFFFFFFu, false);
            return 0;
        case kWmExitMenuLoop:
            if (!disguise) Call(shell.resume_game);
            input_refresh(1);
            return 0;
        case kMsgCloseInputMethod:
            if (!disguise) Call(shell.close_input_method);
            return 1;
        case kMsgMessageBox: {
            std::unique_ptr<message_box_request_t> request(
                reinterpret_cast<message_box_request_t*>(lparam));
            if (request == nullptr) return 0;
            EnableDialogBox(true);
            const int answer = shell.message_box
                                   ? shell.message_box(request->caption.c_str(),
                                                       request->text.c_str(), request->style)
                                   : win::ShowMessageBox(request->caption.c_str(),
                                                         request->text.c_str(), request->style);
            if (answer == request->expected) win::PostMessage(window, kMsgQuit, 0, 0);
            EnableDialogBox(false);
            return 0;
        }
        case win::kWmChar:
            Typed(static_cast<char>(wparam));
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
        case kWmInitMenuPopup:
            if (g_menu != nullptr && wparam < g_menu->items.size() &&
                g_menu->items[wparam].submenu) {
                const game_services_t& game = game_services();
                UpdateMenuStates(*g_menu, *g_menu->items[wparam].submenu, MenuContext(),
                                 game.scenario_flags ? game.scenario_flags() : scenario_flags_t{},
                                 game.menu_stack ? game.menu_stack() : menu_stack_t{});
            }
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
    DestroyMainSystemWindow();
    g_state = main_window_state_t{};
}

}  // namespace app
