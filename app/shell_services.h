// The devices and shell pieces the main window drives: screen modes, the
// clock, sounds, input devices, screenshots, dialogs and disguise windows.
// The executable's wiring fills these in from the subsystems that own them;
// tests fill them with recording fakes. An empty hook does nothing and an
// empty query answers false.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace app {

struct INPUTTEXTINFO;

struct shell_services_t {
    // Queries.
    std::function<bool()> disguise_active;
    std::function<bool()> can_toggle_disguise;
    std::function<bool()> device_exists;
    std::function<bool()> full_screen;  // not windowed
    std::function<bool()> input_exists;

    // The active disguise window: offered every message first (0 when it
    // consumed the message, 1 to go on), and told that the window's frame
    // was refitted.
    std::function<int(win::Hwnd window, win::Uint message, win::WParam wparam, win::LParam lparam)>
        disguise_filter;
    std::function<void()> disguise_layout_changed;
    // The show command the window uses instead of minimising itself (the
    // active disguise's, else the one under construction's); the command
    // itself when there is none.
    std::function<int(int command)> disguise_show_command;
    // The disguise's quit question: 1 when the player chose to stay.
    std::function<int()> disguise_confirm_quit;

    // Screen and window.
    std::function<void()> save_window_rect;
    std::function<void()> toggle_screen_mode;
    std::function<void()> change_to_windowed;
    // The clock-running flag of the frame function.
    std::function<void(bool running)> set_clock_running;
    std::function<void()> pause_game;
    std::function<void()> resume_game;

    // Sounds.
    std::function<void(const char* name)> play_system_sound;
    std::function<void(bool paused)> music_pause;
    std::function<void()> restart_looping_sounds;
    std::function<void()> stop_all_sounds;  // looping list, sound cache, voices

    // Input devices. `input_message` is the input layer's message handler:
    // true when it took the message.
    std::function<bool(win::Hwnd window, win::Uint message, std::uintptr_t wparam,
                       std::intptr_t& lparam)>
        input_message;
    std::function<void(bool acquire)> acquire_input;
    std::function<void()> refresh_input;

    // Frame services and dialogs.
    std::function<bool()> save_screenshot;
    std::function<void()> toggle_overlay;
    std::function<void(int command)> open_config;
    std::function<void()> toggle_disguise;
    std::function<void()> version_dialog;
    // The text-input dialog that fills a text-input request.
    std::function<void(INPUTTEXTINFO&)> text_input_dialog;
    std::function<void()> support_mail;
    // Opens a web address or folder (UTF-8) with the desktop's handler.
    std::function<void(const std::string& target)> shell_open;
    std::function<int(const char* caption, const char* text, win::Uint style)> message_box;
    // The display-switch failure dialog (argument: non-zero when the switch
    // to a window failed); its answer. Empty: the message-box form.
    std::function<int(int to_window)> screen_switch_dialog;
};

shell_services_t& shell_services();

void reset_shell_services_for_testing();

}  // namespace app
