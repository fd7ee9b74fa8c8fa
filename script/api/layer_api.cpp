// Script functions of the scenario's layers: colour, picture, copied and
// captured layers, patches and page animations, sprites, transitions, order
// and removal, the script's timing (skip, timed and strict waits) and links.
#include <tolua++.h>
#include <lua.hpp>

#include "scenario/layer_functions.h"
#include "scenario/link_functions.h"
#include "scenario/links.h"
#include "scenario/picture_functions.h"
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
using script_binding::push_int;
using script_binding::text_arg;

constexpr arg_t kNumber = arg_t::number;
constexpr arg_t kString = arg_t::string;
constexpr arg_t kBoolean = arg_t::boolean;

int l_layer(lua_State* L) {
    check_args(L, "_layer",
               {kString, kString, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber});
    scenario_functions::layer({.picture = text_arg(L, 1),
                               .layer = text_arg(L, 2),
                               .alpha = int_arg(L, 3),
                               .red = int_arg(L, 4),
                               .green = int_arg(L, 5),
                               .blue = int_arg(L, 6),
                               .priority = int_arg(L, 7),
                               .width = number_arg(L, 8),
                               .height = number_arg(L, 9)});
    return 0;
}

int l_skip(lua_State* L) {
    check_args(L, "_skip", {kNumber});
    scenario_functions::skip(number_arg(L, 1));
    return 0;
}

int l_wait(lua_State* L) {
    check_args(L, "_wait", {kString, kNumber, kBoolean});
    const std::int32_t result =
        scenario_functions::wait(text_arg(L, 1), number_arg(L, 2), boolean_arg(L, 3));
    return push_int(L, result);
}

int l_strict_wait(lua_State* L) {
    check_args(L, "_strict_wait", {kNumber, kBoolean});
    scenario_functions::strict_wait(number_arg(L, 1), boolean_arg(L, 2));
    return 0;
}

int l_patch(lua_State* L) {
    check_args(L, "_patch", {kString, kString, kNumber, kNumber});
    scenario_functions::patch(text_arg(L, 2), text_arg(L, 1), int_arg(L, 3), int_arg(L, 4));
    return 0;
}

int l_preload_animepage(lua_State* L) {
    check_args(L, "_preload_animepage", {kString, kString, kNumber, kNumber});
    const std::int32_t page = scenario_functions::preload_animepage(text_arg(L, 2), text_arg(L, 1),
                                                                    int_arg(L, 3), int_arg(L, 4));
    return push_int(L, page);
}

int l_apply_animepage(lua_State* L) {
    check_args(L, "_apply_animepage", {kNumber, kString});
    scenario_functions::apply_animepage(int_arg(L, 1), text_arg(L, 2));
    return 0;
}

int l_setanime(lua_State* L) {
    check_args(L, "_setanime", {kString, kString, kString});
    scenario_functions::setanime(text_arg(L, 2), text_arg(L, 1), text_arg(L, 3));
    return 0;
}

int l_playanime(lua_State* L) {
    check_args(L, "_playanime", {kString, kString});
    scenario_functions::playanime(text_arg(L, 1), text_arg(L, 2));
    return 0;
}

int l_sprite(lua_State* L) {
    check_args(L, "_sprite", {kString, kString, kNumber, kNumber, kString, kBoolean});
    scenario_functions::sprite(text_arg(L, 2), text_arg(L, 1), number_arg(L, 3), number_arg(L, 4),
                               text_arg(L, 5), boolean_arg(L, 6));
    return 0;
}

int l_rename(lua_State* L) {
    check_args(L, "_rename", {kString, kString});
    scenario_functions::rename(text_arg(L, 1), text_arg(L, 2));
    return 0;
}

int l_block_thumbnail(lua_State* L) {
    check_args(L, "_block_thumbnail", {kString, kBoolean});
    scenario_functions::block_thumbnail(text_arg(L, 1), boolean_arg(L, 2));
    return 0;
}

int l_trans(lua_State* L) {
    check_args(L, "_trans", {kString, kString, kNumber});
    scenario_functions::trans(text_arg(L, 1), text_arg(L, 2), float_arg(L, 3));
    return 0;
}

int l_capture(lua_State* L) {
    check_args(L, "_capture", {kString, kString, kNumber, kNumber, kNumber});
    scenario_functions::capture(text_arg(L, 1), text_arg(L, 2), int_arg(L, 3), number_arg(L, 4),
                                number_arg(L, 5));
    return 0;
}

int l_clear(lua_State* L) {
    check_args(L, "_clear", {kString});
    scenario_functions::clear(text_arg(L, 1));
    return 0;
}

int l_priority(lua_State* L) {
    check_args(L, "_priority", {kString, kNumber});
    scenario_functions::priority(text_arg(L, 1), int_arg(L, 2));
    return 0;
}

int l_haslink(lua_State* L) {
    check_args(L, "_haslink", {kString});
    const bool found = scenario_functions::haslink(text_arg(L, 1));
    return push_boolean(L, found);
}

int l_clearlink(lua_State* L) {
    check_args(L, "_clearlink", {});
    _clearlink();
    return 0;
}

int l_setlink(lua_State* L) {
    check_args(L, "_setlink", {kString, kNumber, kString, kString, kString, kString, kString});
    scenario_functions::setlink(
        text_arg(L, 1), int_arg(L, 2),
        {text_arg(L, 3), text_arg(L, 4), text_arg(L, 5), text_arg(L, 6), text_arg(L, 7)});
    return 0;
}

int l_startlink(lua_State* L) {
    check_args(L, "_startlink", {kBoolean, kString, kString});
    scenario_functions::startlink(boolean_arg(L, 1), text_arg(L, 2), text_arg(L, 3));
    return 0;
}

constexpr script_function_t kFunctions[] = {
    {"_layer", l_layer},
    {"_skip", l_skip},
    {"_wait", l_wait},
    {"_strict_wait", l_strict_wait},
    {"_patch", l_patch},
    {"_preload_animepage", l_preload_animepage},
    {"_apply_animepage", l_apply_animepage},
    {"_setanime", l_setanime},
    {"_playanime", l_playanime},
    {"_sprite", l_sprite},
    {"_rename", l_rename},
    {"_block_thumbnail", l_block_thumbnail},
    {"_trans", l_trans},
    {"_capture", l_capture},
    {"_clear", l_clear},
    {"_priority", l_priority},
    {"_haslink", l_haslink},
    {"_clearlink", l_clearlink},
    {"_setlink", l_setlink},
    {"_startlink", l_startlink},
};

}  // namespace

std::span<const script_function_t> layer_api_functions() {
    return kFunctions;
}

void open_layer_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
