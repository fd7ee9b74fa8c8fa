// What the script host and the script API need of subsystems above or beside
// them (file layer, application shell, game core, menus, scenario player,
// save slots), as hooks that those subsystems fill in when they start. Each
// hook starts with the neutral answer of a program that lacks the subsystem;
// the state that the scenario player and the script API share lives here too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct lua_State;

namespace script_hooks {

// Path categories the host and the API ask for.
inline constexpr int kCategoryScript = 6;    // "script\%s" with ".scb"
inline constexpr int kCategoryPicture = 17;  // "bmp\%s" with ".png"

// The file layer (CPathTable::Get and LoadFile at start; tests put their own).
struct files_t {
    // The path of a name in a path category (the name fills the pattern).
    std::function<std::string(int category, const std::string& name)> path;
    // The whole file at a path (loose file first, else pack entry); nullopt
    // when it is missing.
    std::function<std::optional<std::vector<char>>(const std::string& path)> load;
};

// The program's version (major, minor, third part of the product version).
struct version_t {
    int major = 0;
    int minor = 0;
    int third = 0;
};

// The application shell and the runtime utilities.
struct app_t {
    // Posts or sends a window message to the main window.
    std::function<void(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>
        post_message;
    std::function<void(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)>
        send_message;
    std::function<void()> open_config;
    std::function<void()> change_screen;
    // A named parameter of the online login; null when none.
    std::function<const char*(const char* name)> login_param;
    // The product version of the version resource; nullopt without one.
    std::function<std::optional<version_t>()> exe_version;
    // The client area (left, top, right, bottom).
    std::function<std::array<std::int32_t, 4>()> client_rect;
    // Settings and state the shell keeps, asked when a script needs them
    // (empty: the defaults true, false and false).
    std::function<bool()> adv_effect_enable;  // "AdvEffectEnable"
    std::function<bool()> hscene_skip;        // "HSceneSkip"
    std::function<bool()> full_screen;
};

// The fields of the scenario's script process that the API touches.
struct script_process_t {
    std::string cancel_label;
    std::uint8_t cancel_flag = 0;
};

// The game core's process list.
struct processes_t {
    // The newest process named "Script", or null.
    std::function<script_process_t*()> find_script_process;
    // Whether the newest process is named "Script" (false with no process).
    std::function<bool()> newest_is_script;
    // Creates a script process and puts it on the process list.
    std::function<void()> push_script_process;
    // Drops one reference of the newest process.
    std::function<void()> release_newest_process;
};

// The menu framework's frame-text menus.
struct menus_t {
    std::function<void(const std::string& path)> set_default_frame;
    // Defaults of the frame-text menus, written by scripts.
    float default_x = 0.5f;
    float default_y = 0.5f;
    std::uint32_t default_color = 0xFFFFFFFF;
};

// The scenario player's text settings (the scenario reset puts back the
// values marked "reset").
struct text_settings_t {
    std::int32_t base_font_size = 0;  // set by the scenario player from its font settings
    // Font size per message layer, the layer chosen by system flag 17.
    std::array<std::int32_t, 2> layer_font_sizes{};
    bool skip_active = false;
    bool commands_disabled = false;                     // scenario commands do nothing while set
    double draw_time = -1.0;                            // reset
    std::int32_t draw_x = 2147483647;                   // reset; 2147483647 = not set
    std::int32_t draw_y = 2147483647;                   // reset
    std::int32_t column_count = 28;                     // reset
    std::array<std::uint8_t, 3> enter_cursor{1, 0, 0};  // reset
    std::uint8_t from_start_script = 0;
};

// The scenario player.
struct scenario_t {
    // Clears the script variables and the save work data, collects garbage,
    // resets the game data when asked, then calls "initialized".
    std::function<void(bool reset)> init_var;
    std::function<void(const char*, const char*, const char*, const char*)> backlog_add_entry;
    std::function<bool()> backlog_window_exists;
    // The message text after tag processing.
    std::function<std::string(const char* text)> expand_message_tags;
    std::function<void(const std::string& text, bool flag, std::int32_t x)> show_frame_text_message;
    std::function<void(const char* text)> disp_debug_msg;
    // The snapshot request of a save point, with the request's argument.
    std::function<void(bool allowed)> request_snapshot_for_save;
    // Registers the scenario player's own Lua functions into a fresh state.
    std::function<void(lua_State* state)> register_lua_functions;
    // Registers the battle and camp functions (once per state).
    void (*register_battle_script_api)(lua_State* state) = nullptr;
};

// The title, system menus and save slots.
struct save_slots_t {
    std::function<bool(int kind, bool flag)> save_menu;
    std::function<bool(int kind)> load_menu;
    // Marks a part name as seen in the title's memory list; `save` rewrites the flag file.
    std::function<bool(const char* name, bool save)> set_me_flag;
    // Works out the current slot from the save files' headers.
    std::function<void()> find_current_slot;
    // Restores the script data of the slot's load command.
    std::function<void(int load_command)> load_script_data;
    int current_slot = -1;  // -1 until worked out
};

files_t& files();
app_t& app();
processes_t& processes();
menus_t& menus();
text_settings_t& text_settings();
scenario_t& scenario();
save_slots_t& save_slots();

// Puts the text settings back as the scenario reset does.
void reset_text_settings();

// Puts every hook and shared value back to its start (tests).
void reset_script_hooks_for_testing();

}  // namespace script_hooks

// The numbered system flags 0 to 26 of the scenario player. Flag 26 is the
// log switch `log_enabled`; flag 22 is the state word below.
// Sets a flag; true when its previous value was 1. Other numbers: false.
bool _SetSystemFlag(int flag, bool value);
bool _GetSystemFlag(int flag);
// Flag 22's state word, cleared directly by the system flag reset.
extern std::int32_t system_flag_22_state;
void reset_system_flags_for_testing();
