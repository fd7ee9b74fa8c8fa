// What the script host and the script API need of subsystems that are not
// built yet (the scenario player, the menu framework, the save slots, the
// battle's script functions), as one small interface per concern with a seam
// that the subsystem registers when it starts. Until then each seam answers
// as a program without that subsystem does. The state that the scenario
// player and the script API share (text settings, menu defaults) lives here
// too.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/seam.h"

struct lua_State;

namespace script_hooks {

// The fields of the scenario's script process that the API touches.
struct script_process_t {
    std::string cancel_label;
    std::uint8_t cancel_flag = 0;
};

// The scenario player's script processes, which follow the host's call
// frames. Idle: no script process is ever made.
class script_processes_i {
public:
    virtual ~script_processes_i() = default;
    // Creates a script process and puts it on the process list as its top.
    virtual void push_script_process() = 0;
    // Drops one reference of the newest process named "Script" (the script
    // process of the frame that ended), never a menu or scene pushed above
    // it; logs when there is none.
    virtual void release_newest_process() = 0;
    // The newest process named "Script", or null.
    virtual script_process_t* find_script_process() = 0;
};
void set_script_processes(script_processes_i* processes);
script_processes_i& script_processes();
const vessik::core::seam_base_t& script_processes_seam();

// The menu framework's frame-text menus. Idle: the frame is not kept.
class menus_i {
public:
    virtual ~menus_i() = default;
    // The frame picture of the frame-text menus, as a system path.
    virtual void set_default_frame(const std::string& path) = 0;
};
void set_menus(menus_i* menus);
menus_i& menus();
const vessik::core::seam_base_t& menus_seam();

// Defaults of the frame-text menus, written by scripts.
struct menu_defaults_t {
    float x = 0.5f;
    float y = 0.5f;
    std::uint32_t color = 0xFFFFFFFF;
};
menu_defaults_t& menu_defaults();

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
text_settings_t& text_settings();

// The scenario player. Idle: the message functions show nothing, the tags of
// a message stay as written, and the variable reset only collects garbage
// and calls the script's "initialized".
class scenario_i {
public:
    virtual ~scenario_i() = default;
    // Clears the script variables and the save work data, collects garbage,
    // resets the game data when asked, then calls "initialized".
    virtual void init_var(bool reset) = 0;
    virtual void backlog_add_entry(const char* a, const char* b, const char* c, const char* d) = 0;
    virtual bool backlog_window_exists() = 0;
    // The message text after tag processing.
    virtual std::string expand_message_tags(const char* text) = 0;
    virtual void show_frame_text_message(const std::string& text, bool flag, std::int32_t x) = 0;
    virtual void disp_debug_msg(const char* text) = 0;
    // The snapshot request of a save point, with the request's argument.
    virtual void request_snapshot_for_save(bool allowed) = 0;
    // Registers the scenario player's own Lua functions into a fresh state.
    virtual void register_lua_functions(lua_State* state) = 0;
};
void set_scenario(scenario_i* scenario);
scenario_i& scenario();
const vessik::core::seam_base_t& scenario_seam();

// The battle's and camp's plain Lua functions, registered once per Lua
// state. None until the script API registers them at start-up.
class battle_script_api_i {
public:
    virtual ~battle_script_api_i() = default;
    virtual void register_functions(lua_State* state) = 0;
};
void set_battle_script_api(battle_script_api_i* api);
battle_script_api_i* battle_script_api();
const vessik::core::seam_base_t& battle_script_api_seam();

// The system menus and save slots. Idle: no menu opens and no slot is
// known.
class save_slots_i {
public:
    virtual ~save_slots_i() = default;
    virtual bool save_menu(int kind, bool flag) = 0;
    virtual bool load_menu(int kind) = 0;
    // The current slot, worked out from the save files' headers the first
    // time; -1 when there is none.
    virtual int current_slot() = 0;
    // Loads the slot of the load command at the end of the scenario frame:
    // the load replaces the Lua state the calling script runs in.
    virtual void load_script_data(int load_command) = 0;
};
void set_save_slots(save_slots_i* slots);
save_slots_i& save_slots();
const vessik::core::seam_base_t& save_slots_seam();

// Puts the text settings back as the scenario reset does.
void reset_text_settings();

// Empties every seam and puts the shared values back to their start (tests).
void reset_script_hooks_for_testing();

}  // namespace script_hooks
