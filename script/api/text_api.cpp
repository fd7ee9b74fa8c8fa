// Script functions of the message text: the page's texts, the font and
// colour, the speaker's name, the message window's pictures, the page end,
// the screen's clear colour and the layer effect commands.
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers build a record or
// give a fixed result.
#include <lua.hpp>

#include "scenario/layers/picture_functions.h"
#include "scenario/messages/page_functions.h"
#include "scenario/messages/text_functions.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::text_arg;

constexpr arg_t kNumber = arg_t::number;
constexpr arg_t kString = arg_t::string;
constexpr arg_t kBoolean = arg_t::boolean;

int l_text(lua_State* L) {
    // The check comes before any argument is read, so the readers below can rely on the number and
    // the types of the arguments.
    check_args(L, "_text", {kString});
    scenario_functions::text(text_arg(L, 1));
    // The result is fixed: a script gets true for each accepted text, since the body's outcome is
    // not passed on.
    return push_boolean(L, true);
}

int l_font(lua_State* L) {
    // The position in this list is the Lua stack index used below, so adding or moving a parameter
    // means changing the list and the indexes together.
    check_args(
        L, "_font",
        {kNumber, kNumber, kBoolean, kBoolean, kBoolean, kString, kNumber, kNumber, kNumber});
    scenario_functions::font({.scale = number_arg(L, 1),
                              .weight = int_arg(L, 2),
                              .italic = boolean_arg(L, 3),
                              .underline = boolean_arg(L, 4),
                              .strikeout = boolean_arg(L, 5),
                              .face = text_arg(L, 6),
                              .red = int_arg(L, 7),
                              .green = int_arg(L, 8),
                              .blue = int_arg(L, 9)});
    return 0;
}

int l_effect(lua_State* L) {
    check_args(
        L, "_effect",
        {kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kString, kNumber, kNumber});
    // Kind, colour parts and ease are read as integers, so their fractions are lost, while p, q
    // and time keep theirs. The casts are needed because the record holds doubles and a braced
    // initializer does not accept an int variable for a double without one.
    scenario_functions::effect({.kind = int_arg(L, 1),
                                .p = number_arg(L, 2),
                                .q = number_arg(L, 3),
                                .alpha = static_cast<double>(int_arg(L, 4)),
                                .red = static_cast<double>(int_arg(L, 5)),
                                .green = static_cast<double>(int_arg(L, 6)),
                                .blue = static_cast<double>(int_arg(L, 7)),
                                .text = text_arg(L, 8),
                                .time = number_arg(L, 9),
                                .ease = static_cast<double>(int_arg(L, 10))});
    return 0;
}

// The order here is the order in which the functions are registered and listed. _text, _font and
// _effect have their own wrappers; for the others a change of the body's signature also changes
// the arguments that scripts must give.
constexpr script_function_t kFunctions[] = {
    {"_text", l_text},
    {"_font", l_font},
    bind<"_frame", &scenario_functions::frame>(),
    bind<"_name", &scenario_functions::name>(),
    bind<"_page", &_page>(),
    bind<"_setbgcolor", &scenario_functions::setbgcolor>(),
    {"_effect", l_effect},
};

}  // namespace

// The span points into the constant table, which lasts as long as the program, so callers may keep
// it.
std::span<const script_function_t> text_api_functions() {
    return kFunctions;
}

// Registers the same table that text_api_functions() hands out, so the list and the functions a
// script can call cannot drift apart.
void open_text_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
