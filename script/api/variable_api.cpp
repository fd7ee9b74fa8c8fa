// Script functions of the script variables, the global variables and the
// memory variable list, which act on the stores directly, and the loading
// of further script files.
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers act on the stores
// themselves, or read a nil name as the empty name where the body takes a C
// string.
#include <lua.hpp>

#include "scenario/player/variable_functions.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"
#include "script/script_variables.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::push_int;
using script_binding::push_number;
using script_binding::string_arg;

// A nil name reads and writes the empty name, as the stores key by text.
const char* Name(lua_State* L) {
    const char* name = string_arg(L, 1);
    return name != nullptr ? name : "";
}

int l_GetVar(lua_State* L) {
    check_args(L, "GetVar", {arg_t::string});
    return push_int(L, GetScriptVar(Name(L)));
}

int l_GetVarF(lua_State* L) {
    check_args(L, "GetVarF", {arg_t::string});
    return push_number(L, GetVarF(Name(L)));
}

int l_GetVarB1st(lua_State* L) {
    check_args(L, "_GetVarB1st", {arg_t::string});
    return push_int(L, GetScriptVarCell(Name(L)).low);
}

int l_GetVarB2nd(lua_State* L) {
    check_args(L, "_GetVarB2nd", {arg_t::string});
    return push_int(L, GetScriptVarCell(Name(L)).high);
}

int l_SetVar(lua_State* L) {
    check_args(L, "SetVar", {arg_t::string, arg_t::number});
    SetScriptVar(Name(L), int_arg(L, 2));
    return 0;
}

int l_SetVarF(lua_State* L) {
    check_args(L, "SetVarF", {arg_t::string, arg_t::number});
    script_variables()[Name(L)] = RealAsCell(number_arg(L, 2));
    return 0;
}

int l_SetVarB(lua_State* L) {
    check_args(L, "_SetVarB", {arg_t::string, arg_t::number, arg_t::number});
    script_variables()[Name(L)] = {int_arg(L, 2), int_arg(L, 3)};
    return 0;
}

int l_HasVar(lua_State* L) {
    check_args(L, "HasVar", {arg_t::string});
    return push_boolean(L, script_variables().contains(Name(L)));
}

int l_EraseVar(lua_State* L) {
    check_args(L, "EraseVar", {arg_t::string});
    script_variables().erase(Name(L));
    return 0;
}

int l_InitGlobalVar(lua_State* L) {
    check_args(L, "InitGlobalVar", {});
    global_script_variables().clear();
    return 0;
}

int l_GetGlobalVar(lua_State* L) {
    check_args(L, "GetGlobalVar", {arg_t::string});
    return push_int(L, GetVarCell(global_script_variables(), Name(L)).low);
}

int l_SetGlobalVar(lua_State* L) {
    check_args(L, "SetGlobalVar", {arg_t::string, arg_t::number});
    global_script_variables()[Name(L)] = {int_arg(L, 2), 0};
    return 0;
}

int l_HasGlobalVar(lua_State* L) {
    check_args(L, "HasGlobalVar", {arg_t::string});
    return push_boolean(L, global_script_variables().contains(Name(L)));
}

int l_AddMemoryVerName(lua_State* L) {
    check_args(L, "_AddMemoryVerName", {arg_t::string});
    _AddMemoryVerName(Name(L));
    return 0;
}

constexpr script_function_t kFunctions[] = {
    {"GetVar", l_GetVar},
    {"GetVarF", l_GetVarF},
    {"_GetVarB1st", l_GetVarB1st},
    {"_GetVarB2nd", l_GetVarB2nd},
    {"SetVar", l_SetVar},
    {"SetVarF", l_SetVarF},
    {"_SetVarB", l_SetVarB},
    {"HasVar", l_HasVar},
    {"EraseVar", l_EraseVar},
    {"InitGlobalVar", l_InitGlobalVar},
    {"GetGlobalVar", l_GetGlobalVar},
    {"SetGlobalVar", l_SetGlobalVar},
    {"HasGlobalVar", l_HasGlobalVar},
    {"_AddMemoryVerName", l_AddMemoryVerName},
    bind<"_RedefinitionMemoryVar", &scenario_functions::redefinition_memory_var>(),
    bind<"_include", &scenario_functions::include>(),
};

}  // namespace

std::span<const script_function_t> variable_api_functions() {
    return kFunctions;
}

void open_variable_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
