// Script functions of the stand figures, the message face and the animated
// models (built without their library: the `_l2d_` functions check their
// arguments, and only two of them do anything).
//
// Each wrapper checks its arguments first, then calls the scenario's body
// (see script/script_binding.h).
#include <string>

#include <lua.hpp>

#include "scenario/message_face.h"
#include "scenario/model_figures.h"
#include "scenario/picture_functions.h"
#include "scenario/touch_areas.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_binding::arg_t;
using script_binding::check_args;
using script_binding::float_arg;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_string;
using script_binding::string_arg;

// nil is the empty text.
std::string Text(lua_State* L, int index) {
    const char* text = string_arg(L, index);
    return text != nullptr ? text : "";
}

int l_stand(lua_State* L) {
    check_args(L, "_stand", {arg_t::string, arg_t::number, arg_t::number, arg_t::number});
    scenario_functions::stand(Text(L, 1), int_arg(L, 2), number_arg(L, 3), int_arg(L, 4));
    return 0;
}

int l_stand_touch(lua_State* L) {
    check_args(
        L, "_stand_touch",
        {arg_t::string, arg_t::string, arg_t::number, arg_t::number, arg_t::number, arg_t::number});
    _stand_touch(string_arg(L, 1), string_arg(L, 2), float_arg(L, 3), float_arg(L, 4),
                 float_arg(L, 5), float_arg(L, 6));
    return 0;
}

int l_stand_free(lua_State* L) {
    check_args(L, "_stand_free", {arg_t::string, arg_t::string, arg_t::number});
    _stand_free(string_arg(L, 1), string_arg(L, 2), number_arg(L, 3));
    return 0;
}

int l_face(lua_State* L) {
    check_args(L, "_face", {arg_t::string});
    ShowFace(string_arg(L, 1));
    return 0;
}

int l_l2d_layer(lua_State* L) {
    check_args(L, "_l2d_layer", {arg_t::string, arg_t::string, arg_t::number});
    _l2d_layer(Text(L, 1), Text(L, 2));
    return 0;
}

int l_l2d_stand(lua_State* L) {
    check_args(L, "_l2d_stand", {arg_t::string, arg_t::number, arg_t::number, arg_t::number});
    _l2d_stand(Text(L, 1), int_arg(L, 2), number_arg(L, 3));
    return 0;
}

int l_l2d_motion(lua_State* L) {
    check_args(L, "_l2d_motion", {arg_t::string, arg_t::string, arg_t::number});
    return 0;
}

int l_l2d_motion_memo(lua_State* L) {
    check_args(L, "_l2d_motion_memo", {arg_t::string, arg_t::string});
    return push_string(L, "");
}

int l_l2d_express(lua_State* L) {
    check_args(L, "_l2d_express", {arg_t::string, arg_t::string});
    return 0;
}

int l_l2d_speed(lua_State* L) {
    check_args(L, "_l2d_speed", {arg_t::number, arg_t::string});
    return 0;
}

int l_l2d_lipsync(lua_State* L) {
    check_args(L, "_l2d_lipsync", {arg_t::boolean, arg_t::string});
    return 0;
}

int l_l2d_eyes(lua_State* L) {
    check_args(L, "_l2d_eyes", {arg_t::boolean, arg_t::string});
    return 0;
}

int l_l2d_touch(lua_State* L) {
    check_args(L, "_l2d_touch", {arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    return 0;
}

int l_l2d_free(lua_State* L) {
    check_args(L, "_l2d_free", {arg_t::number, arg_t::string, arg_t::string, arg_t::string});
    return 0;
}

constexpr script_function_t kFunctions[] = {
    {"_stand", l_stand},
    {"_stand_touch", l_stand_touch},
    {"_stand_free", l_stand_free},
    {"_face", l_face},
    {"_l2d_layer", l_l2d_layer},
    {"_l2d_stand", l_l2d_stand},
    {"_l2d_motion", l_l2d_motion},
    {"_l2d_motion_memo", l_l2d_motion_memo},
    {"_l2d_express", l_l2d_express},
    {"_l2d_speed", l_l2d_speed},
    {"_l2d_lipsync", l_l2d_lipsync},
    {"_l2d_eyes", l_l2d_eyes},
    {"_l2d_touch", l_l2d_touch},
    {"_l2d_free", l_l2d_free},
};

}  // namespace

void open_stand_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
