// Script functions of the scenario's layers: colour, picture, copied and
// captured layers, patches and page animations, sprites, transitions, order
// and removal, the script's timing (skip, timed and strict waits) and links.
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers build a record or
// an array, reorder their arguments, or convert them otherwise: `_patch` and
// `_preload_animepage` truncate x and y to integers, `_trans` rounds its time
// to single precision.
#include <lua.hpp>

#include "scenario/layers/layer_functions.h"
#include "scenario/layers/link_functions.h"
#include "scenario/layers/links.h"
#include "scenario/layers/picture_functions.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::float_arg;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_int;
using script_binding::text_arg;

// Short forms for the check_args lists below, which hold one entry per script argument in stack
// order.
constexpr arg_t kNumber = arg_t::number;
constexpr arg_t kString = arg_t::string;
constexpr arg_t kBoolean = arg_t::boolean;

// Gathers nine arguments into one record. Designated initialisers must follow the order in which
// the record declares its fields, so a new field goes in its declared place. Colours, alpha and
// priority become integers; width and height stay doubles.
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

// The script's first two texts change places on the way: _patch("a", "b", 10.7, 4.2) calls
// patch("b", "a", 10, 4).
int l_patch(lua_State* L) {
    check_args(L, "_patch", {kString, kString, kNumber, kNumber});
    scenario_functions::patch(text_arg(L, 2), text_arg(L, 1), int_arg(L, 3), int_arg(L, 4));
    return 0;
}

// Swaps the two texts as l_patch does, and hands the page number back to the script as its one
// result.
int l_preload_animepage(lua_State* L) {
    check_args(L, "_preload_animepage", {kString, kString, kNumber, kNumber});
    const std::int32_t page = scenario_functions::preload_animepage(text_arg(L, 2), text_arg(L, 1),
                                                                    int_arg(L, 3), int_arg(L, 4));
    return push_int(L, page);
}

// Only the first two texts are swapped; the third keeps its place.
int l_setanime(lua_State* L) {
    check_args(L, "_setanime", {kString, kString, kString});
    scenario_functions::setanime(text_arg(L, 2), text_arg(L, 1), text_arg(L, 3));
    return 0;
}

// Here x and y stay doubles, so 10.7 arrives as 10.7 where _patch would pass 10. The first two
// texts are swapped.
int l_sprite(lua_State* L) {
    check_args(L, "_sprite", {kString, kString, kNumber, kNumber, kString, kBoolean});
    scenario_functions::sprite(text_arg(L, 2), text_arg(L, 1), number_arg(L, 3), number_arg(L, 4),
                               text_arg(L, 5), boolean_arg(L, 6));
    return 0;
}

// The texts keep the script's order here, unlike in the wrappers above. A time of 0.1 arrives as
// about 0.1000000015, the nearest single-precision value.
int l_trans(lua_State* L) {
    check_args(L, "_trans", {kString, kString, kNumber});
    scenario_functions::trans(text_arg(L, 1), text_arg(L, 2), float_arg(L, 3));
    return 0;
}

// Arguments 3 to 7 fill entries 0 to 4 of the array in the same order.
int l_setlink(lua_State* L) {
    check_args(L, "_setlink", {kString, kNumber, kString, kString, kString, kString, kString});
    scenario_functions::setlink(
        text_arg(L, 1), int_arg(L, 2),
        {text_arg(L, 3), text_arg(L, 4), text_arg(L, 5), text_arg(L, 6), text_arg(L, 7)});
    return 0;
}

// Hand-written wrappers and bound functions give the same kind of row and can be mixed freely. A
// wrapper's script name stands twice, here and in its check_args call, and both have to change
// together.
constexpr script_function_t kFunctions[] = {
    {"_layer", l_layer},
    bind<"_skip", &scenario_functions::skip>(),
    bind<"_wait", &scenario_functions::wait>(),
    bind<"_strict_wait", &scenario_functions::strict_wait>(),
    {"_patch", l_patch},
    {"_preload_animepage", l_preload_animepage},
    bind<"_apply_animepage", &scenario_functions::apply_animepage>(),
    {"_setanime", l_setanime},
    bind<"_playanime", &scenario_functions::playanime>(),
    {"_sprite", l_sprite},
    bind<"_rename", &scenario_functions::rename>(),
    bind<"_block_thumbnail", &scenario_functions::block_thumbnail>(),
    {"_trans", l_trans},
    bind<"_capture", &scenario_functions::capture>(),
    bind<"_clear", &scenario_functions::clear>(),
    bind<"_priority", &scenario_functions::priority>(),
    bind<"_haslink", &scenario_functions::haslink>(),
    bind<"_clearlink", &_clearlink>(),
    {"_setlink", l_setlink},
    bind<"_startlink", &scenario_functions::startlink>(),
};

}  // namespace

// Gives access to the table without registering anything. The span points at a constant array with
// static lifetime, so it stays valid for the whole run.
std::span<const script_function_t> layer_api_functions() {
    return kFunctions;
}

// Registers into the module that is open at the time; script_api_open calls it between the stand
// and the sound functions.
void open_layer_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
