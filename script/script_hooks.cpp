// The neutral start of every hook, the shared scenario values and the system
// flags.
#include "script/script_hooks.h"

#include <lua.hpp>

#include "core/log.h"
#include "core/text_conversion.h"
#include "platform/win/code_page.h"
#include "platform/win/local_alloc.h"
#include "script/lua_script.h"
#include "vlib/file_access.h"
#include "vlib/path_table.h"

std::int32_t system_flag_22_state = 0;

namespace script_hooks {
namespace {

std::string DefaultPath(int category, const std::string& name) {
    return CPathTable::Get(category, name.c_str());
}

std::optional<std::vector<char>> DefaultLoad(const std::string& path) {
    const std::wstring wide = to_wide_string(path.c_str(), -1, win::kCodePageAnsi);
    win::Dword size = 0;
    const win::LocalPtr<void> block(LoadFile(wide.c_str(), &size, 0));
    if (!block) return std::nullopt;
    const char* bytes = static_cast<const char*>(block.get());
    return std::vector<char>(bytes, bytes + size);
}

// Without the scenario player: the script variables it owns are not here, so
// this only collects garbage and tells the script.
void DefaultInitVar(bool /*reset*/) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr || host->state() == nullptr) return;
    lua_gc(host->state(), LUA_GCCOLLECT, 0);
    host->CallGlobalFunction("initialized", nullptr, 0, nullptr);
}

files_t g_files;
app_t g_app;
processes_t g_processes;
menus_t g_menus;
text_settings_t g_text_settings;
scenario_t g_scenario;
save_slots_t g_save_slots;

void InstallDefaults() {
    g_files = {};
    g_files.path = DefaultPath;
    g_files.load = DefaultLoad;

    g_app = {};
    g_app.post_message = [](std::uint32_t, std::uintptr_t, std::intptr_t) {};
    g_app.send_message = [](std::uint32_t, std::uintptr_t, std::intptr_t) {};
    g_app.open_config = [] {};
    g_app.change_screen = [] {};
    g_app.login_param = [](const char*) -> const char* { return nullptr; };
    g_app.exe_version = [] { return std::optional<version_t>{}; };
    // Without a window: the design size of the game picture.
    g_app.client_rect = [] { return std::array<std::int32_t, 4>{0, 0, 1280, 720}; };

    g_processes = {};
    g_processes.find_script_process = []() -> script_process_t* { return nullptr; };
    g_processes.newest_is_script = [] { return false; };
    g_processes.push_script_process = [] {};
    g_processes.release_newest_process = [] {};

    g_menus = {};
    g_menus.set_default_frame = [](const std::string&) {};

    g_text_settings = {};

    g_scenario = {};
    g_scenario.init_var = DefaultInitVar;
    g_scenario.backlog_add_entry = [](const char*, const char*, const char*, const char*) {};
    g_scenario.backlog_window_exists = [] { return false; };
    g_scenario.expand_message_tags = [](const char* text) {
        return std::string(text != nullptr ? text : "");
    };
    g_scenario.show_frame_text_message = [](const std::string&, bool, std::int32_t) {};
    g_scenario.disp_debug_msg = [](const char*) {};
    g_scenario.request_snapshot_for_save = [](bool) {};
    g_scenario.register_lua_functions = [](lua_State*) {};

    g_save_slots = {};
    g_save_slots.save_menu = [](int, bool) { return false; };
    g_save_slots.load_menu = [](int) { return false; };
    g_save_slots.set_me_flag = [](const char*, bool) { return false; };
    g_save_slots.find_current_slot = [] {};
    g_save_slots.load_script_data = [](int) {};
}

struct Installer {
    Installer() { InstallDefaults(); }
};
const Installer g_installer;

}  // namespace

files_t& files() {
    return g_files;
}
app_t& app() {
    return g_app;
}
processes_t& processes() {
    return g_processes;
}
menus_t& menus() {
    return g_menus;
}
text_settings_t& text_settings() {
    return g_text_settings;
}
scenario_t& scenario() {
    return g_scenario;
}
save_slots_t& save_slots() {
    return g_save_slots;
}

void reset_text_settings() {
    g_text_settings.draw_time = -1.0;
    g_text_settings.draw_x = 2147483647;
    g_text_settings.draw_y = 2147483647;
    g_text_settings.column_count = 28;
    g_text_settings.enter_cursor = {1, 0, 0};
}

void reset_script_hooks_for_testing() {
    InstallDefaults();
    reset_system_flags_for_testing();
}

}  // namespace script_hooks

namespace {

constexpr int kSystemFlagCount = 27;
constexpr int kLogFlag = 26;
constexpr int kStateWordFlag = 22;

// Flags 0 and 2 start set, as their reset leaves them.
std::array<std::int32_t, kSystemFlagCount> g_system_flags{1, 0, 1};

std::int32_t& FlagWord(int flag) {
    if (flag == kLogFlag) return log_enabled;
    if (flag == kStateWordFlag) return system_flag_22_state;
    return g_system_flags[static_cast<std::size_t>(flag)];
}

}  // namespace

bool _SetSystemFlag(int flag, bool value) {
    if (flag < 0 || flag >= kSystemFlagCount) return false;
    std::int32_t& word = FlagWord(flag);
    const bool was_set = word == 1;
    word = value ? 1 : 0;
    return was_set;
}

bool _GetSystemFlag(int flag) {
    if (flag < 0 || flag >= kSystemFlagCount) return false;
    return FlagWord(flag) != 0;
}

void reset_system_flags_for_testing() {
    g_system_flags = {1, 0, 1};
    system_flag_22_state = 0;
    log_enabled = 1;
}
