// Script functions of the system: version and settings, system flags,
// quitting, save and load menus and slots, the settings dialog and screen
// mode, the backlog, message boxes, message-text settings, the frame-text menu
// defaults, the script process's cancel label, debug messages and the clock.
//
// The pass-throughs, to the game functions below among others, are bound
// from the body's signature (script/api/bound_function.h); the hand-written
// wrappers set values, call the script hooks, add fixed arguments, drop a
// result or give a fixed one.
#include <algorithm>
#include <cstdint>
#include <string>

#include <tolua++.h>
#include <lua.hpp>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "app/settings_dialog.h"
#include "app/settings_values.h"
#include "app/shell_queries.h"
#include "core/elapsed_clock.h"
#include "core/version_info.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "scenario/player/scene_queries.h"
#include "scenario/player/system_flags.h"
#include "scenario/title/title_flags.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_binding.h"
#include "script/script_hooks.h"
#include "vlib/path_table.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::float_arg;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::string_arg;

// Gives Lua scripts the program-level services: version, flags, saves and loads, screen mode,
// message text, menu defaults and cancel input. A call arrives either through a bound function,
// whose arguments the binding reads, or through an l_ wrapper that checks its argument types first
// and then reads them. Hardly any state lives here; the code reads and writes the settings and the
// script_hooks objects, so a value stored by one script call is seen by later ones. Saving,
// loading a file and quitting go to the main window as messages, while loading slot data calls the
// slot object directly.
constexpr std::uint32_t kWmClose = 0x0010;
constexpr std::uint32_t kWmCommand = 0x0111;
constexpr std::uint32_t kWmQuitConfirmed = 0x0400 + 10;  // WM_USER + 10
constexpr int kSaveCommand = 40400;
// The slot number is added to the base: slot 3 loads with 40203. Slots 0 to 110 fill 40200 to
// 40310, clear of the save commands, which start at 40400.
constexpr int kLoadCommand = 40200;
constexpr int kLastSlot = 110;
// The largest signed 32-bit value, stored by l_SetTextDrawPoint in place of a coordinate below
// -10000.
constexpr std::int32_t kNotSet = 2147483647;
constexpr std::int32_t kDefaultColumns = 28;

// ---- game functions ------------------------------------------------------

// The product version a.b.c of the version resource as a * 256 + b * 10 + c,
// each part limited to 255; 256 without a version record.
int GetVersion() {
    const win::FixedFileInfo* version = exe_file_version();
    // 256 is also what version 1.0.0 gives, so a script cannot tell the two cases apart.
    if (version == nullptr) return 256;
    const int major = static_cast<int>(version->product_version_ms >> 16);
    const int minor = static_cast<int>(version->product_version_ms & 0xFFFF);
    const int third = static_cast<int>(version->product_version_ls >> 16);
    // Version 1.2.3 gives 256 + 23 = 279. The second cap holds for minor * 10 + third as one sum,
    // which keeps it from carrying into the major part: 1.30.0 gives 256 + 255 = 511.
    return std::min(major, 255) * 256 + std::min(minor * 10 + third, 255);
}

// Either cause is enough: a skip running at the moment, or effects switched off in the settings.
bool IsEffectSkip() {
    return script_hooks::text_settings().skip_active || settings_values().AdvEffectEnable == 0;
}

// An empty part stands for the script at call frame 0 of the running host. The parameter is taken
// by value so that it can be replaced here.
void SetMemory(std::string part) {
    if (part.empty()) {
        const CLuaScript* host = GetScriptHost();
        const char* top = host != nullptr ? host->GetCallFrameScript(0) : nullptr;
        // Both the host and the frame's name can be null, and a std::string must not be assigned a
        // null pointer, so the empty string takes its place.
        part = top != nullptr ? top : "";
    }
    SetMeFlag(part.c_str(), /*save=*/true);
}

void QuitGame(bool quiet) {
    // SendMessage returns once the window procedure has handled the message, unlike the posted
    // slot commands below.
    win::SendMessage(app::main_window(), quiet ? kWmQuitConfirmed : kWmClose, 0, 0);
}

// The result becomes the upper 16 bits of the command's wParam. It depends on the sign of the mode
// alone: -5 and -1 both give 0x7F01, 1 and 9 both give 0x7F00.
std::uint32_t ModeCode(int mode) {
    return mode < 0 ? 0x7F01u : mode == 0 ? 0u : 0x7F00u;
}

void PostSlotCommand(int base, int slot, int mode) {
    // Without the range check a slot could run into another command's number: loading slot 200
    // would give 40400, which saves slot 0. A slot outside 0 to 110 becomes command 0, which is
    // still posted.
    const std::uint32_t command =
        slot >= 0 && slot <= kLastSlot ? static_cast<std::uint32_t>(base + slot) : 0u;
    // Loading slot 5 with mode 1 posts 0x7F009D0D: mode code 0x7F00 above, command 40205 below.
    // The highest command, 40510, fits 16 bits, so the halves do not overlap. Posting returns at
    // once, so the script runs on before the window acts.
    win::PostMessage(app::main_window(), kWmCommand, (ModeCode(mode) << 16) | command, 0);
}

// A negative slot stands for the current slot, worked out when still unknown.
int CurrentSlotFor(int slot) {
    // A slot of 0 or more passes through without an upper limit, which is left to the callers.
    if (slot >= 0) return slot;
    return script_hooks::save_slots().current_slot();
}

void LoadGameFile(int slot, int mode) {
    // Just -1 means the current slot here. Other negative numbers reach PostSlotCommand as they
    // are and turn into command 0.
    if (slot == -1) slot = CurrentSlotFor(slot);
    PostSlotCommand(kLoadCommand, slot, mode);
}

void LoadGameData(int slot) {
    // Unlike in LoadGameFile, every negative number means the current slot. The range check comes
    // after this lookup so that it covers the looked-up slot too; outside the range nothing is
    // loaded.
    slot = CurrentSlotFor(slot);
    if (slot >= 0 && slot <= kLastSlot)
        script_hooks::save_slots().load_script_data(kLoadCommand + slot);
}

void ShowMessage(const char* text, bool flag, float pos) {
    // Must come first: while commands are disabled, no snapshot may be requested and no message
    // shown.
    if (script_hooks::text_settings().commands_disabled) return;
    script_hooks::scenario().request_snapshot_for_save(false);
    const std::string expanded = script_hooks::scenario().expand_message_tags(text);
    const double width = ClientWidth();
    // The position is a fraction of the client width: 0.5 in a window 1280 wide gives x = 640.
    const std::int32_t x = script_binding::to_int(width * pos);
    script_hooks::scenario().show_frame_text_message(expanded, flag, x);
}

int TextFontSizeBase() {
    // The cast drops the fraction: a base size of 24 gives 26.4, hence 26.
    return static_cast<int>(script_hooks::text_settings().base_font_size * 1.1);
}

int TextHeightBase() {
    // Works from the already truncated font size: 26 * 1.45 = 37.7, hence 37.
    return static_cast<int>(TextFontSizeBase() * 1.45);
}

int TextFontSize() {
    const script_hooks::text_settings_t& settings = script_hooks::text_settings();
    // System flag 17 picks which of the two layer sizes applies. A size of 0 or less means none is
    // set, and the base size is used.
    const std::int32_t layer = settings.layer_font_sizes[_GetSystemFlag(17) ? 1 : 0];
    return layer > 0 ? layer : TextFontSizeBase();
}

int TextHeight() {
    // Adds the base's line gap unscaled to the current size: with base values 26 and 37 the gap is
    // 11, so a layer size of 40 gives 51.
    return TextFontSize() + TextHeightBase() - TextFontSizeBase();
}

int TextColumn() {
    // While the backlog window exists, the column count set by scripts is ignored in favour of the
    // default 28.
    return script_hooks::scenario().backlog_window_exists()
               ? kDefaultColumns
               : script_hooks::text_settings().column_count;
}

int MsgLength(const char* text) {
    // Counts the bytes left after tag expansion, not the characters, so a multibyte character adds
    // more than one.
    return static_cast<int>(script_hooks::scenario().expand_message_tags(text).size());
}

void SetMenuDefaultFrame(const std::string& name) {
    // The name is resolved as a picture here, so the menu defaults receive a path and not the
    // script's name.
    const std::string path = CPathTable::Get(path_category::kPicture, name.c_str());
    script_hooks::menus().set_default_frame(path);
}

void SetCancelLabel(const std::string& label) {
    script_hooks::script_process_t* process =
        script_hooks::script_processes().find_script_process();
    if (process == nullptr) return;
    // Clearing the label also withdraws a cancel already flagged. A new non-empty label leaves the
    // flag as it stands.
    if (label.empty()) process->cancel_flag = 0;
    process->cancel_label = label;
}

const char* CancelLabel() {
    const script_hooks::script_process_t* process =
        script_hooks::script_processes().find_script_process();
    if (process == nullptr || process->cancel_label.empty()) return nullptr;
    // The pointer refers to the process's own string, so it must be used before the label changes
    // or the process goes away.
    return process->cancel_label.c_str();
}

bool IsCancelInput() {
    const script_hooks::script_process_t* process =
        script_hooks::script_processes().find_script_process();
    // Without a script process the answer is false, as if nothing had been cancelled.
    return process != nullptr && process->cancel_flag != 0;
}

// ---- wrappers ------------------------------------------------------------

int l_IsHSceneSkip(lua_State* L) {
    check_args(L, "_IsHSceneSkip", {});
    return push_boolean(L, settings_values().HSceneSkip != 0);
}

int l_IsFullScreen(lua_State* L) {
    check_args(L, "_IsFullScreen", {});
    // The flag records windowed mode, so zero means full screen.
    return push_boolean(L, app::windowed_flag() == 0);
}

int l_InitVar(lua_State* L) {
    check_args(L, "_InitVar", {arg_t::boolean});
    script_hooks::scenario().init_var(boolean_arg(L, 1));
    return 0;
}

int l_FromStartScript(lua_State* L) {
    check_args(L, "_FromStartScript", {});
    // Set here and not cleared by any function in this table.
    script_hooks::text_settings().from_start_script = 1;
    return 0;
}

int l_SaveMenu(lua_State* L) {
    check_args(L, "_SaveMenu", {arg_t::boolean});
    // The first argument is fixed at 1; the script supplies just the second, and the menu's result
    // goes back to it.
    return push_boolean(L, script_hooks::save_slots().save_menu(1, boolean_arg(L, 1)));
}

int l_LoadMenu(lua_State* L) {
    check_args(L, "_LoadMenu", {});
    return push_boolean(L, script_hooks::save_slots().load_menu(1));
}

// The import and export of another game's data: not part of this program.
int l_ImportMenu(lua_State* L) {
    check_args(L, "_ImportMenu", {});
    return push_boolean(L, false);
}

int l_ExportMenu(lua_State* L) {
    check_args(L, "_ExportMenu", {});
    return push_boolean(L, false);
}

int l_SetImportSource(lua_State* L) {
    // The four arguments are type-checked and then dropped, so _ApplyImportData answers false
    // whatever source was named.
    check_args(L, "_SetImportSource", {arg_t::string, arg_t::string, arg_t::number, arg_t::number});
    return 0;
}

int l_ApplyImportData(lua_State* L) {
    check_args(L, "_ApplyImportData", {});
    return push_boolean(L, false);
}

int l_ResetImportData(lua_State* L) {
    check_args(L, "_ResetImportData", {});
    return 0;
}

int l_IsAvailableImport(lua_State* L) {
    check_args(L, "_IsAvailableImport", {});
    return push_boolean(L, false);
}

int l_IsAvailableExport(lua_State* L) {
    check_args(L, "_IsAvailableExport", {});
    return push_boolean(L, false);
}

int l_SaveGameFile(lua_State* L) {
    check_args(L, "_SaveGameFile", {arg_t::number, arg_t::number});
    // A slot of -1 is not replaced by the current slot here; it posts command 0. Since the command
    // is posted, the save has not yet happened when this returns.
    PostSlotCommand(kSaveCommand, int_arg(L, 1), int_arg(L, 2));
    return 0;
}

int l_OpenConfig(lua_State* L) {
    check_args(L, "_OpenConfig", {});
    // The binding takes no argument: the dialog opens on its first tab.
    app::_OpenConfig(app::kCommandConfigSound);
    return 0;
}

int l_ChangeScreen(lua_State* L) {
    check_args(L, "_ChangeScreen", {});
    app::ToggleScreenMode();
    return 0;
}

int l_RecordLog(lua_State* L) {
    check_args(L, "_RecordLog", {arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    script_hooks::scenario().backlog_add_entry(string_arg(L, 1), string_arg(L, 2), string_arg(L, 3),
                                               string_arg(L, 4));
    return 0;
}

int l_SetEnterCursor(lua_State* L) {
    check_args(L, "_SetEnterCursor", {arg_t::boolean, arg_t::boolean, arg_t::boolean});
    auto& switches = script_hooks::text_settings().enter_cursor;
    // Lua counts arguments from 1, so argument i + 1 sets switch i.
    for (int i = 0; i < 3; ++i)
        switches[static_cast<std::size_t>(i)] = boolean_arg(L, i + 1) ? 1 : 0;
    return 0;
}

int l_SetTextDrawTime(lua_State* L) {
    check_args(L, "_SetTextDrawTime", {arg_t::number});
    script_hooks::text_settings().draw_time = number_arg(L, 1);
    return 0;
}

int l_SetTextDrawPoint(lua_State* L) {
    check_args(L, "_SetTextDrawPoint", {arg_t::number, arg_t::number});
    const std::int32_t x = int_arg(L, 1);
    const std::int32_t y = int_arg(L, 2);
    // Each axis is tested by itself, and -10000 still counts as a coordinate: (-20000, 50) leaves
    // x unset and stores y = 50.
    script_hooks::text_settings().draw_x = x < -10000 ? kNotSet : x;
    script_hooks::text_settings().draw_y = y < -10000 ? kNotSet : y;
    return 0;
}

int l_SetTextColumn(lua_State* L) {
    check_args(L, "_SetTextColumn", {arg_t::number});
    const std::int32_t count = int_arg(L, 1);
    // A count of 0 or less restores the default of 28 columns.
    script_hooks::text_settings().column_count = count < 1 ? kDefaultColumns : count;
    return 0;
}

int l_SetMenuPos(lua_State* L) {
    check_args(L, "_SetMenuPos", {arg_t::number, arg_t::number});
    script_hooks::menu_defaults().x = float_arg(L, 1);
    script_hooks::menu_defaults().y = float_arg(L, 2);
    return 0;
}

int l_SetMenuColor(lua_State* L) {
    check_args(L, "_SetMenuColor", {arg_t::number, arg_t::number, arg_t::number, arg_t::number});
    std::uint32_t color = 0;
    // The first argument ends up in the highest byte: (255, 128, 0, 16) gives 0xFF800010. Just the
    // low 8 bits of each number count, so 256 becomes 0 and -1 becomes 255.
    for (int i = 1; i <= 4; ++i) color = (color << 8) | static_cast<std::uint8_t>(int_arg(L, i));
    script_hooks::menu_defaults().color = color;
    return 0;
}

int l_DispDebugMsg(lua_State* L) {
    check_args(L, "_DispDebugMsg", {arg_t::string});
    script_hooks::scenario().disp_debug_msg(string_arg(L, 1));
    return 0;
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    bind<"_GetVersion", &GetVersion>(),
    bind<"_GetLoginParam", &app::_GetLoginParam>(),
    bind<"_IsEffectSkip", &IsEffectSkip>(),
    {"_IsHSceneSkip", l_IsHSceneSkip},
    {"_IsFullScreen", l_IsFullScreen},
    bind<"_ResetSystemFlag", &_ResetSystemFlag>(),
    bind<"_SetSystemFlag", &_SetSystemFlag>(),
    bind<"_GetSystemFlag", &_GetSystemFlag>(),
    bind<"_SetMemory", &SetMemory>(),
    {"_InitVar", l_InitVar},
    bind<"_QuitGame", &QuitGame>(),
    {"_FromStartScript", l_FromStartScript},
    {"_SaveMenu", l_SaveMenu},
    {"_LoadMenu", l_LoadMenu},
    {"_ImportMenu", l_ImportMenu},
    {"_ExportMenu", l_ExportMenu},
    {"_SetImportSource", l_SetImportSource},
    {"_ApplyImportData", l_ApplyImportData},
    {"_ResetImportData", l_ResetImportData},
    {"_IsAvailableImport", l_IsAvailableImport},
    {"_IsAvailableExport", l_IsAvailableExport},
    {"_SaveGameFile", l_SaveGameFile},
    bind<"_LoadGameFile", &LoadGameFile>(),
    bind<"_LoadGameData", &LoadGameData>(),
    {"_OpenConfig", l_OpenConfig},
    {"_ChangeScreen", l_ChangeScreen},
    {"_RecordLog", l_RecordLog},
    bind<"_Message", &ShowMessage>(),
    {"_SetEnterCursor", l_SetEnterCursor},
    bind<"_GetTextFontSizeBase", &TextFontSizeBase>(),
    bind<"_GetTextHeightBase", &TextHeightBase>(),
    bind<"_GetTextFontSize", &TextFontSize>(),
    bind<"_GetTextHeight", &TextHeight>(),
    {"_SetTextDrawTime", l_SetTextDrawTime},
    {"_SetTextDrawPoint", l_SetTextDrawPoint},
    {"_SetTextColumn", l_SetTextColumn},
    bind<"_GetTextColumn", &TextColumn>(),
    bind<"_GetMsgLength", &MsgLength>(),
    {"_SetMenuPos", l_SetMenuPos},
    {"_SetMenuColor", l_SetMenuColor},
    bind<"_SetMenuDefaultFrame", &SetMenuDefaultFrame>(),
    bind<"_SetCancelLabel", &SetCancelLabel>(),
    bind<"_GetCancelLabel", &CancelLabel>(),
    bind<"_IsCancelInput", &IsCancelInput>(),
    {"_DispDebugMsg", l_DispDebugMsg},
    bind<"GetTimer", &elapsed_clock>(),
};

}  // namespace

void open_system_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
