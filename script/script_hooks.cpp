// The idle implementations and seams of the subsystems the scripts reach and
// the shared scenario values.
#include "script/script_hooks.h"

#include <lua.hpp>

#include "script/lua_script.h"

namespace script_hooks {
namespace {

// Holds the points where script code reaches the scenario player, the menus, the save slots, the
// script processes and the battle functions, and two records of shared values. Each seam except
// the battle one is given an idle object, whose methods do little or nothing, so callers can use
// these subsystems before a real one is registered. A subsystem registers through the set function
// of its seam, and callers fetch it through the matching accessor at the time of use.
class idle_script_processes_t final : public script_processes_i {
public:
    void push_script_process() override {}
    void release_newest_process() override {}
    script_process_t* find_script_process() override { return nullptr; }
};

class idle_menus_t final : public menus_i {
public:
    void set_default_frame(const std::string&) override {}
};

// Without the scenario player: the script variables it owns are not here, so
// the variable reset only collects garbage and tells the script.
class idle_scenario_t final : public scenario_i {
public:
    // Does nothing while there is no host or no Lua state. The reset flag has no effect here, and
    // the result of "initialized" is ignored.
    void init_var(bool /*reset*/) override {
        CLuaScript* host = GetScriptHost();
        if (host == nullptr || host->state() == nullptr) return;
        lua_gc(host->state(), LUA_GCCOLLECT, 0);
        host->CallGlobalFunction("initialized", nullptr, 0, nullptr);
    }
    void backlog_add_entry(const char*, const char*, const char*, const char*) override {}
    bool backlog_window_exists() override { return false; }
    std::string expand_message_tags(const char* text) override {
        // Null becomes the empty text, since a std::string must not be built from a null pointer.
        return text != nullptr ? text : "";
    }
    void show_frame_text_message(const std::string&, bool, std::int32_t) override {}
    void disp_debug_msg(const char*) override {}
    void request_snapshot_for_save(bool) override {}
    void register_lua_functions(lua_State*) override {}
};

class idle_save_slots_t final : public save_slots_i {
public:
    bool save_menu(int, bool) override { return false; }
    bool load_menu(int) override { return false; }
    int current_slot() override { return -1; }
    void load_script_data(int) override {}
};

// The seams below take the addresses of these objects, so the objects must live as long as the
// seams do.
idle_script_processes_t g_idle_processes;
idle_menus_t g_idle_menus;
idle_scenario_t g_idle_scenario;
idle_save_slots_t g_idle_save_slots;

vessik::core::seam_t<script_processes_i> g_processes_seam{"script processes", &g_idle_processes};
vessik::core::seam_t<menus_i> g_menus_seam{"script menus", &g_idle_menus};
vessik::core::seam_t<scenario_i> g_scenario_seam{"script scenario", &g_idle_scenario};
// Has no idle object, unlike its neighbours, which is why battle_script_api returns a pointer and
// not a reference.
vessik::core::seam_t<battle_script_api_i> g_battle_seam{"script battle functions"};
vessik::core::seam_t<save_slots_i> g_save_slots_seam{"script save slots", &g_idle_save_slots};

menu_defaults_t g_menu_defaults;
text_settings_t g_text_settings;

}  // namespace

void set_script_processes(script_processes_i* processes) {
    g_processes_seam.set(processes);
}
script_processes_i& script_processes() {
    // Dereferenced without a test, as in the other accessors that return a reference: this relies
    // on the idle object given to the seam above.
    return *g_processes_seam.get();
}
const vessik::core::seam_base_t& script_processes_seam() {
    return g_processes_seam;
}

void set_menus(menus_i* menus) {
    g_menus_seam.set(menus);
}
menus_i& menus() {
    return *g_menus_seam.get();
}
const vessik::core::seam_base_t& menus_seam() {
    return g_menus_seam;
}

// Hands out the one shared object, so a write through the reference is seen by every later reader.
menu_defaults_t& menu_defaults() {
    return g_menu_defaults;
}

text_settings_t& text_settings() {
    return g_text_settings;
}

void set_scenario(scenario_i* scenario) {
    g_scenario_seam.set(scenario);
}
scenario_i& scenario() {
    return *g_scenario_seam.get();
}
const vessik::core::seam_base_t& scenario_seam() {
    return g_scenario_seam;
}

void set_battle_script_api(battle_script_api_i* api) {
    g_battle_seam.set(api);
}
battle_script_api_i* battle_script_api() {
    // Can be null while nothing is registered, so the caller must test it.
    return g_battle_seam.get();
}
const vessik::core::seam_base_t& battle_script_api_seam() {
    return g_battle_seam;
}

void set_save_slots(save_slots_i* slots) {
    g_save_slots_seam.set(slots);
}
save_slots_i& save_slots() {
    return *g_save_slots_seam.get();
}
const vessik::core::seam_base_t& save_slots_seam() {
    return g_save_slots_seam;
}

// Touches only the fields marked "reset" in the header. Font sizes, skip_active, commands_disabled
// and from_start_script keep their values, so assigning a fresh struct here would change what a
// scenario reset does.
void reset_text_settings() {
    g_text_settings.draw_time = -1.0;
    g_text_settings.draw_x = 2147483647;
    g_text_settings.draw_y = 2147483647;
    g_text_settings.column_count = 28;
    g_text_settings.enter_cursor = {1, 0, 0};
}

void reset_script_hooks_for_testing() {
    g_processes_seam.set(nullptr);
    g_menus_seam.set(nullptr);
    g_scenario_seam.set(nullptr);
    g_battle_seam.set(nullptr);
    g_save_slots_seam.set(nullptr);
    // Assigning {} applies the initializers in the struct, so x and y go back to 0.5 and not to 0.
    // For the text settings it also clears the fields that reset_text_settings keeps.
    g_menu_defaults = {};
    g_text_settings = {};
}

}  // namespace script_hooks
