// Script functions of the title screen: its data files and gallery flags, the
// title screen and its process, its items page by page, the gallery's part
// menus and calls, and the title modes and pages.
//
// Each wrapper checks its arguments first, then calls the title's body in the
// scenario (see script/script_binding.h).
#include <cstdint>
#include <string>
#include <vector>

#include <tolua++.h>
#include <lua.hpp>

#include "scenario/scenario_host.h"
#include "scenario/title_flags.h"
#include "scenario/title_gallery.h"
#include "scenario/title_item.h"
#include "scenario/title_menu.h"
#include "scenario/title_screen.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::push_boolean;
using script_binding::push_int;
using script_binding::string_arg;

constexpr int kMeMenuLabels = 8;

// A loader of one file name.
template <bool (*Load)(const char*)>
int LoadFile(lua_State* L, const char* name) {
    check_args(L, name, {arg_t::string});
    return push_boolean(L, Load(string_arg(L, 1)));
}

// A function of no arguments and no result.
template <void (*Function)()>
int Plain(lua_State* L, const char* name) {
    check_args(L, name, {});
    Function();
    return 0;
}

// A function of one integer and no result.
template <void (*Function)(std::int32_t)>
int OfInt(lua_State* L, const char* name) {
    check_args(L, name, {arg_t::number});
    Function(int_arg(L, 1));
    return 0;
}

void NextTitlePage() {
    StepTitlePage(1);
}

void BackTitlePage() {
    StepTitlePage(-1);
}

// Ends the silent re-run of a loaded or rewound position after its current
// step, as if it had met an interaction.
void InterruptSkip() {
    replay_state_t& replay = replay_state();
    if (replay.replaying) replay.interaction_reached = true;
}

int l_LoadTitleScranbleData(lua_State* L) {
    return LoadFile<LoadTitleScranbleData>(L, "LoadTitleScranbleData");
}
int l_LoadTitleNameData(lua_State* L) {
    return LoadFile<LoadTitleNameData>(L, "LoadTitleNameData");
}
int l_LoadTitleBalloonData(lua_State* L) {
    return LoadFile<LoadTitleBalloonData>(L, "LoadTitleBalloonData");
}
int l_LoadTitlePageData(lua_State* L) {
    return LoadFile<LoadTitlePageData>(L, "LoadTitlePageData");
}

int l_LoadTitleFlagData(lua_State* L) {
    check_args(L, "LoadTitleFlagData", {arg_t::number});
    return push_boolean(L, LoadTitleFlagData(int_arg(L, 1)));
}

int l_InitTitle(lua_State* L) {
    return Plain<InitTitle>(L, "InitTitle");
}
int l_ExecTitle(lua_State* L) {
    return Plain<ExecTitle>(L, "_ExecTitle");
}
int l_ExitTitle(lua_State* L) {
    return Plain<ExitTitle>(L, "ExitTitle");
}
int l_CaptureTitle(lua_State* L) {
    return Plain<CaptureTitle>(L, "CaptureTitle");
}
int l_InitMouse(lua_State* L) {
    return Plain<InitMouse>(L, "InitMouse");
}
int l_ActiveMouse(lua_State* L) {
    return Plain<ActiveMouse>(L, "ActiveMouse");
}
int l_InterruptSkip(lua_State* L) {
    return Plain<InterruptSkip>(L, "InterruptSkip");
}
int l_BeginAddTitleItem(lua_State* L) {
    return Plain<BeginAddTitleItem>(L, "BeginAddTitleItem");
}

int l_AddTitleItem(lua_State* L) {
    check_args(L, "_AddTitleItem", {arg_t::string, arg_t::number, arg_t::string});
    return push_boolean(L, AddTitleItem(string_arg(L, 1), int_arg(L, 2), string_arg(L, 3)));
}

int l_EndAddTitleItem(lua_State* L) {
    return Plain<EndAddTitleItem>(L, "EndAddTitleItem");
}

// This program keeps no captured gallery visual.
int l_CaptureVisual(lua_State* L) {
    check_args(L, "CaptureVisual", {arg_t::number});
    return 0;
}

// The three texts are accepted and not used.
int l_CallVisual(lua_State* L) {
    check_args(L, "_CallVisual", {arg_t::number, arg_t::string, arg_t::string, arg_t::string});
    CallVisual(int_arg(L, 1));
    return 0;
}

int l_MeMenu(lua_State* L) {
    check_args(L, "_MeMenu",
               {arg_t::number, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
                arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    std::vector<std::string> labels;
    for (int k = 0; k < kMeMenuLabels; ++k) labels.push_back(script_binding::text_arg(L, 2 + k));
    MeMenu(int_arg(L, 1), labels);
    return 0;
}

int l_MeCall(lua_State* L) {
    check_args(L, "_MeCall", {arg_t::number, arg_t::string});
    MeCall(int_arg(L, 1), string_arg(L, 2));
    return 0;
}

int l_GetSave99Flag(lua_State* L) {
    check_args(L, "GetSave99Flag", {arg_t::number});
    return push_int(L, GetSave99Flag(int_arg(L, 1)));
}

int l_SetSave99Flag(lua_State* L) {
    check_args(L, "SetSave99Flag", {arg_t::number, arg_t::number});
    SetSave99Flag(int_arg(L, 1), int_arg(L, 2));
    return 0;
}

int l_CheckFlag(lua_State* L) {
    check_args(L, "CheckFlag", {arg_t::string});
    return push_boolean(L, CheckFlag(string_arg(L, 1)));
}

int l_SetFullCompFlag(lua_State* L) {
    check_args(L, "SetFullCompFlag", {arg_t::boolean});
    return push_boolean(L, SetFullCompFlag(boolean_arg(L, 1)));
}

int l_CheckFullCompFlag(lua_State* L) {
    check_args(L, "CheckFullCompFlag", {});
    return push_boolean(L, CheckFullCompFlag());
}

int l_SetTitleMode(lua_State* L) {
    return OfInt<SetTitleMode>(L, "SetTitleMode");
}

int l_GetTitleMode(lua_State* L) {
    check_args(L, "GetTitleMode", {});
    return push_int(L, GetTitleMode());
}

int l_SetTitlePageMax(lua_State* L) {
    return OfInt<SetTitlePageMax>(L, "SetTitlePageMax");
}
int l_SetTitlePage(lua_State* L) {
    return OfInt<SetTitlePage>(L, "SetTitlePage");
}

int l_GetTitlePage(lua_State* L) {
    check_args(L, "GetTitlePage", {});
    return push_int(L, GetTitlePage());
}

int l_NextTitlePage(lua_State* L) {
    return Plain<NextTitlePage>(L, "NextTitlePage");
}
int l_BackTitlePage(lua_State* L) {
    return Plain<BackTitlePage>(L, "BackTitlePage");
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    {"LoadTitleScranbleData", l_LoadTitleScranbleData},
    {"LoadTitleNameData", l_LoadTitleNameData},
    {"LoadTitleBalloonData", l_LoadTitleBalloonData},
    {"LoadTitlePageData", l_LoadTitlePageData},
    {"LoadTitleFlagData", l_LoadTitleFlagData},
    {"InitTitle", l_InitTitle},
    {"_ExecTitle", l_ExecTitle},
    {"ExitTitle", l_ExitTitle},
    {"CaptureTitle", l_CaptureTitle},
    {"InitMouse", l_InitMouse},
    {"ActiveMouse", l_ActiveMouse},
    {"InterruptSkip", l_InterruptSkip},
    {"BeginAddTitleItem", l_BeginAddTitleItem},
    {"_AddTitleItem", l_AddTitleItem},
    {"EndAddTitleItem", l_EndAddTitleItem},
    {"CaptureVisual", l_CaptureVisual},
    {"_CallVisual", l_CallVisual},
    {"_MeMenu", l_MeMenu},
    {"_MeCall", l_MeCall},
    {"GetSave99Flag", l_GetSave99Flag},
    {"SetSave99Flag", l_SetSave99Flag},
    {"CheckFlag", l_CheckFlag},
    {"SetFullCompFlag", l_SetFullCompFlag},
    {"CheckFullCompFlag", l_CheckFullCompFlag},
    {"SetTitleMode", l_SetTitleMode},
    {"GetTitleMode", l_GetTitleMode},
    {"SetTitlePageMax", l_SetTitlePageMax},
    {"SetTitlePage", l_SetTitlePage},
    {"GetTitlePage", l_GetTitlePage},
    {"NextTitlePage", l_NextTitlePage},
    {"BackTitlePage", l_BackTitlePage},
};

}  // namespace

std::span<const script_function_t> title_api_functions() {
    return kFunctions;
}

void open_title_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
