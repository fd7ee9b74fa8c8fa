// Script functions of the message text: the page's texts, the font and
// colour, the speaker's name, the message window's pictures, the page end,
// the screen's clear colour and the layer effect commands.
#include <tolua++.h>
#include <lua.hpp>

#include "scenario/page_functions.h"
#include "scenario/picture_functions.h"
#include "scenario/text_functions.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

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
    check_args(L, "_text", {kString});
    scenario_functions::text(text_arg(L, 1));
    return push_boolean(L, true);
}

int l_font(lua_State* L) {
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

int l_frame(lua_State* L) {
    check_args(L, "_frame", {kString, kString, kBoolean});
    scenario_functions::frame(text_arg(L, 1), text_arg(L, 2), boolean_arg(L, 3));
    return 0;
}

int l_name(lua_State* L) {
    check_args(L, "_name", {kString});
    scenario_functions::name(text_arg(L, 1));
    return 0;
}

int l_page(lua_State* L) {
    check_args(L, "_page", {kNumber, kNumber, kBoolean});
    _page(int_arg(L, 1), number_arg(L, 2), boolean_arg(L, 3));
    return 0;
}

int l_setbgcolor(lua_State* L) {
    check_args(L, "_setbgcolor", {kNumber, kNumber, kNumber});
    scenario_functions::setbgcolor(int_arg(L, 1), int_arg(L, 2), int_arg(L, 3));
    return 0;
}

int l_effect(lua_State* L) {
    check_args(
        L, "_effect",
        {kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kString, kNumber, kNumber});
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

constexpr script_function_t kFunctions[] = {
    {"_text", l_text},     {"_font", l_font}, {"_frame", l_frame},
    {"_name", l_name},     {"_page", l_page}, {"_setbgcolor", l_setbgcolor},
    {"_effect", l_effect},
};

}  // namespace

std::span<const script_function_t> text_api_functions() {
    return kFunctions;
}

void open_text_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
