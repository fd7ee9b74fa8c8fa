// Script functions of the stand figures, the message face and the animated
// models (built without their library: the `_l2d_` functions check their
// arguments, and only two of them do anything).
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written `_l2d_` wrappers check
// arguments they do not pass on, or give a fixed result.
#include <lua.hpp>

#include "scenario/layers/model_figures.h"
#include "scenario/layers/picture_functions.h"
#include "scenario/layers/touch_areas.h"
#include "scenario/messages/message_face.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_string;
using script_binding::text_arg;

int l_l2d_layer(lua_State* L) {
    check_args(L, "_l2d_layer", {arg_t::string, arg_t::string, arg_t::number});
    _l2d_layer(text_arg(L, 1), text_arg(L, 2));
    return 0;
}

int l_l2d_stand(lua_State* L) {
    check_args(L, "_l2d_stand", {arg_t::string, arg_t::number, arg_t::number, arg_t::number});
    _l2d_stand(text_arg(L, 1), int_arg(L, 2), number_arg(L, 3));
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
    bind<"_stand", &scenario_functions::stand>(),
    bind<"_stand_touch", &_stand_touch>(),
    bind<"_stand_free", &_stand_free>(),
    bind<"_face", &ShowFace>(),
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
