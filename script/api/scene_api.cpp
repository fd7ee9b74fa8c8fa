// Script functions of the ambient 3D scene and of the staff roll.
//
// Each wrapper checks its arguments first, then calls the scene manager of
// the effect layer or the staff roll of the scenario (see
// script/script_binding.h).
#include <tolua++.h>
#include <lua.hpp>

#include "effect/scene_manager.h"
#include "scenario/staff_roll.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::float_arg;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::string_arg;

int l_SceneIsActive(lua_State* L) {
    check_args(L, "_SceneIsActive", {});
    const CSceneMgr* manager = SceneManager();
    return push_boolean(L, manager != nullptr && manager->active);
}

int l_SceneIsVisible(lua_State* L) {
    check_args(L, "_SceneIsVisible", {});
    const CSceneMgr* manager = SceneManager();
    return push_boolean(L, manager != nullptr && manager->visible);
}

int l_SceneSetActive(lua_State* L) {
    check_args(L, "_SceneSetActive", {arg_t::boolean});
    if (CSceneMgr* manager = SceneManager()) manager->active = boolean_arg(L, 1);
    return 0;
}

int l_SceneSetVisible(lua_State* L) {
    check_args(L, "_SceneSetVisible", {arg_t::boolean});
    if (CSceneMgr* manager = SceneManager()) manager->visible = boolean_arg(L, 1);
    return 0;
}

int l_SceneRelease(lua_State* L) {
    check_args(L, "_SceneRelease", {});
    SceneRelease();
    return 0;
}

int l_SceneExec(lua_State* L) {
    check_args(L, "_SceneExec", {arg_t::boolean});
    SceneExec(boolean_arg(L, 1));
    return 0;
}

int l_SceneSetInfo(lua_State* L) {
    check_args(L, "_SceneSetInfo",
               {arg_t::number, arg_t::number, arg_t::number, arg_t::number, arg_t::string});
    SceneSetInfo(int_arg(L, 1), float_arg(L, 2), float_arg(L, 3), number_arg(L, 4),
                 string_arg(L, 5));
    return 0;
}

int l_SceneSetArea(lua_State* L) {
    check_args(L, "_SceneSetArea", {arg_t::number, arg_t::number, arg_t::number});
    SceneSetArea(float_arg(L, 1), float_arg(L, 2), float_arg(L, 3));
    return 0;
}

int l_SceneSetCamera(lua_State* L) {
    check_args(L, "_SceneSetCamera", {arg_t::number, arg_t::number, arg_t::number, arg_t::number});
    SceneSetCamera(number_arg(L, 1), float_arg(L, 2), float_arg(L, 3), float_arg(L, 4));
    return 0;
}

int l_SceneSetFov(lua_State* L) {
    check_args(L, "_SceneSetFov", {arg_t::number});
    SceneSetFov(float_arg(L, 1));
    return 0;
}

// The second argument makes the roll's end dark; whether the player may skip
// it is the "StaffSkip" setting's.
int l_BeginStaffroll(lua_State* L) {
    check_args(L, "_BeginStaffroll", {arg_t::string, arg_t::boolean});
    return push_boolean(L, BeginStaffroll(string_arg(L, 1), boolean_arg(L, 2)));
}

// In the order of registration.
constexpr script_function_t kFunctions[] = {
    {"_SceneIsActive", l_SceneIsActive},   {"_SceneIsVisible", l_SceneIsVisible},
    {"_SceneSetActive", l_SceneSetActive}, {"_SceneSetVisible", l_SceneSetVisible},
    {"_SceneRelease", l_SceneRelease},     {"_SceneExec", l_SceneExec},
    {"_SceneSetInfo", l_SceneSetInfo},     {"_SceneSetArea", l_SceneSetArea},
    {"_SceneSetCamera", l_SceneSetCamera}, {"_SceneSetFov", l_SceneSetFov},
    {"_BeginStaffroll", l_BeginStaffroll},
};

}  // namespace

std::span<const script_function_t> scene_api_functions() {
    return kFunctions;
}

void open_scene_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
