// What the shell needs of the scenario player and of the title, system-menu
// and save-slot layer, which live far above it: hooks those subsystems fill in
// when they start. Until then each answers as a program without them (nothing
// allowed, nothing open, calls do nothing).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/message_font.h"

namespace app {

// The scenario player's flags the menu reads.
struct scenario_flags_t {
    bool skip_mode = false;     // skip mode check mark
    bool skip_running = false;  // skip currently running (distinct from the mark)
    bool auto_mode = false;
    bool load_allowed = false;
    bool save_allowed = false;
    bool title_allowed = false;
    bool upload_allowed = false;
    bool system_menu_allowed = false;
    bool state_flag_1 = false;  // the first of two state flags that block reading back
    bool state_flag_2 = false;
    bool skip_blocked = false;  // the further flag skip mode needs clear
    int backlog_entries = 0;
    bool backlog_open = false;
};

// The top-level menu stack of the title and system-menu layer.
struct menu_stack_t {
    bool empty = true;
    bool message_box_open = false;
    bool quit_question_open = false;
    bool save_load_menu_open = false;
    bool quick_save_exists = false;
    bool can_open_system_menu = false;
};

// The header of the main save data, as the scenario state dump writes it.
struct save_header_t {
    std::string caption;
    std::uint32_t size = 0;
    std::uint32_t version = 0;
    std::uint32_t product_version = 0;  // major in bits 24-31, minor 16-23, build 0-15
    std::string product_name;
    std::string filename;
    std::string label;
};

// One call frame of the script host: the script's file name without folder
// and extension, and the label it was entered at.
struct script_frame_t {
    std::string base_name;
    std::string label;
};

struct game_services_t {
    std::function<scenario_flags_t()> scenario_flags;
    std::function<menu_stack_t()> menu_stack;
    // The save-and-load operation: command, mode, argument.
    std::function<void(int command, int mode, int argument)> save_and_notify;
    std::function<void()> ask_quit;
    std::function<void()> ask_return_to_title;
    std::function<void()> toggle_skip_mode;
    std::function<void()> toggle_auto_mode;
    std::function<void()> open_backlog;
    // Opens or closes the system menu; true when it opened.
    std::function<bool()> toggle_system_menu;
    std::function<void()> restart_scenario;
    // Start-up and shut-down.
    std::function<void()> prepare_save_files;
    std::function<void(bool reset)> init_var;
    std::function<void()> prepare_script;
    std::function<void()> reset_scenario;
    std::function<void()> close_script_state;
    // Rebuilds the message text planes with a new message font.
    std::function<void(const message_font_t& font)> set_message_font;
    // The scenario player's wheel value: the input's wheel restart value
    // (half a wheel step minus 1), copied at start-up before the entry script.
    std::int32_t wheel_value = 0;
    // State dump: the main save data's header (none before it exists) and the
    // script host's call frames, oldest first.
    std::function<std::optional<save_header_t>()> save_header;
    std::function<std::vector<script_frame_t>()> script_frames;
};

game_services_t& game_services();

void reset_game_services_for_testing();

}  // namespace app
