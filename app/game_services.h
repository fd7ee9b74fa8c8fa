// What the shell needs of the subsystems far above it: the scenario player,
// the title, system-menu and save-slot layer, and the script host. Each
// registers its implementation at start-up through its seam; until then each
// answers as a program without it (nothing allowed, nothing open, calls do
// nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/message_font.h"
#include "core/seam.h"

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

// What the shell asks of the scenario player. The scenario player registers
// its implementation when it starts; until then nothing is allowed or open
// and the calls do nothing.
class scenario_i {
public:
    virtual ~scenario_i() = default;

    virtual scenario_flags_t flags() = 0;
    virtual void toggle_skip_mode() = 0;
    virtual void toggle_auto_mode() = 0;
    virtual void open_backlog() = 0;
    // Resets the scenario and runs the entry script again.
    virtual void restart() = 0;
    // Clears the script variables and the save work data.
    virtual void init_var(bool reset) = 0;
    // Resets music, layers, effects, text, backlog, sounds and flags.
    virtual void reset() = 0;
    // Takes the save snapshot (scene texts, thumbnail) when one is pending.
    virtual void snapshot_for_save() = 0;
    // Rebuilds the message text planes with a new message font.
    virtual void set_message_font(const message_font_t& font) = 0;
    // Gives the visible message windows the current window colour.
    virtual void set_message_frame_alpha() = 0;
    // The voice the speaker of speaker-table index `speaker` spoke last;
    // empty when none is known.
    virtual std::string last_voice(std::size_t speaker) = 0;
    // The input's wheel restart value (half a wheel step minus 1), handed
    // over at start-up before the entry script.
    virtual void set_wheel_value(std::int32_t value) = 0;
    // Writes the scenario state dump to the log (Shift+Print Screen).
    virtual void dump_state() = 0;
};

void set_scenario(scenario_i* scenario);
scenario_i& scenario();
const vessik::core::seam_base_t& scenario_seam();

// One slot's items in the main window's slot menus: the text both show,
// whether the load and the save item can be chosen, and whether both are the
// menu's default (bold) items.
struct slot_menu_item_t {
    std::string text;
    bool load_enabled = false;
    bool save_enabled = false;
    bool is_default = false;
};

// What the shell asks of the title, system-menu and save-slot layer; until
// it registers, no menu is open and the calls do nothing.
class title_menus_i {
public:
    virtual ~title_menus_i() = default;

    virtual menu_stack_t menu_stack() = 0;
    // Saves or loads the slot of a save or load command id with the ask mode
    // and notice threshold of the save and load flows; true after a load.
    virtual bool save_load_by_command(int command, int ask, int notice_threshold) = 0;
    // The quit question; false when the layer has none to show (the window
    // then quits at once).
    virtual bool ask_quit() = 0;
    virtual void ask_return_to_title() = 0;
    // Opens the system menu, or closes the player's menus while it is open;
    // true when it opened or closed a menu.
    virtual bool toggle_system_menu() = 0;
    // Prepares the save files at start-up.
    virtual void prepare_save_files() = 0;
    // The slot items of slots 0 to 110, read when a slot menu opens; empty
    // (the items stay as they are) while the layer has none.
    virtual std::vector<slot_menu_item_t> slot_menu_items() = 0;
};

void set_title_menus(title_menus_i* menus);
title_menus_i& title_menus();
const vessik::core::seam_base_t& title_menus_seam();

// What the shell asks of the script host, which lives above it.
class script_host_i {
public:
    virtual ~script_host_i() = default;

    // The host exists and holds a call frame.
    virtual bool has_call_frame() = 0;
};

void set_script_host(script_host_i* host);
script_host_i& script_host();
const vessik::core::seam_base_t& script_host_seam();

}  // namespace app
