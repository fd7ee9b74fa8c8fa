// Script functions of the choices and branches, the save points and the save
// snapshot, the curtain, the movies (this program plays none), the existence
// queries and the screen sizes.
//
// Each wrapper checks its arguments first, then calls the scenario's body
// (see script/script_binding.h).
#include <array>
#include <string>
#include <vector>

#include <tolua++.h>
#include <lua.hpp>

#include "scenario/choice_functions.h"
#include "scenario/page_functions.h"
#include "scenario/save_point.h"
#include "scenario/save_slot_file.h"
#include "scenario/scene_queries.h"
#include "scenario/script_controls.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::number_arg;
using script_binding::push_boolean;
using script_binding::push_int;
using script_binding::string_arg;

constexpr int kChoiceTexts = 16;
constexpr int kBranchLabels = 16;
constexpr std::int32_t kDesignWidth = 1280;
constexpr std::int32_t kDesignHeight = 720;

// nil is the empty text.
std::string Text(lua_State* L, int index) {
    const char* text = string_arg(L, index);
    return text != nullptr ? text : "";
}

int l_select(lua_State* L) {
    check_args(
        L, "_select",
        {arg_t::number, arg_t::boolean, arg_t::number,  //
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    std::vector<std::string> texts;
    for (int text = 0; text < kChoiceTexts; ++text) texts.push_back(Text(L, 4 + text));
    _select(int_arg(L, 1), boolean_arg(L, 2), int_arg(L, 3), texts);
    return 0;
}

int l_param(lua_State* L) {
    check_args(L, "_param", {arg_t::string, arg_t::number, arg_t::string});
    _param(string_arg(L, 1), int_arg(L, 2), string_arg(L, 3));
    return 0;
}

int l_branch(lua_State* L) {
    check_args(
        L, "_branch",
        {arg_t::number,  //
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    std::array<std::string, kBranchLabels> labels;
    for (int label = 0; label < kBranchLabels; ++label) labels[label] = Text(L, 2 + label);
    _branch(int_arg(L, 1), labels);
    return 0;
}

int l_save(lua_State* L) {
    check_args(L, "_save", {arg_t::string, arg_t::string, arg_t::boolean});
    _save(string_arg(L, 1), string_arg(L, 2), boolean_arg(L, 3));
    return 0;
}

int l_saved_label(lua_State* L) {
    check_args(L, "_saved_label", {});
    // The label field of the prepared save's header; Lua only holds it.
    tolua_pushusertype(L, const_cast<char*>(main_save_data().header.label.c_str()), "const");
    return 1;
}

int l_abort_save_point(lua_State* L) {
    check_args(L, "_abort_save_point", {});
    _abort_save_point();
    return 0;
}

int l_curtain(lua_State* L) {
    check_args(L, "_curtain", {arg_t::boolean, arg_t::number});
    _curtain(boolean_arg(L, 1), number_arg(L, 2));
    return 0;
}

int l_playmovie(lua_State* L) {
    check_args(L, "_playmovie", {arg_t::string});
    return push_boolean(L, _playmovie(string_arg(L, 1)));
}

int l_waitmovie(lua_State* L) {
    check_args(L, "_waitmovie", {});
    return push_boolean(L, false);
}

int l_stopmovie(lua_State* L) {
    check_args(L, "_stopmovie", {});
    return 0;
}

int l_is_exist_label(lua_State* L) {
    check_args(L, "_is_exist_label", {arg_t::string, arg_t::string});
    return push_boolean(L, _is_exist_label(string_arg(L, 1), string_arg(L, 2)));
}

int l_is_exist(lua_State* L) {
    check_args(L, "_is_exist", {arg_t::string, arg_t::number});
    return push_boolean(L, _is_exist(string_arg(L, 1), int_arg(L, 2)));
}

int l_request_snapshot_for_save(lua_State* L) {
    check_args(L, "_request_snapshot_for_save", {arg_t::boolean});
    RequestSnapshotForSave(boolean_arg(L, 1));
    return 0;
}

int l_snapshot_for_save(lua_State* L) {
    check_args(L, "_snapshot_for_save", {arg_t::boolean});
    _snapshot_for_save(boolean_arg(L, 1));
    return 0;
}

int l_ClientWidth(lua_State* L) {
    check_args(L, "_ClientWidth", {});
    return push_int(L, ClientWidth());
}

int l_ClientHeight(lua_State* L) {
    check_args(L, "_ClientHeight", {});
    return push_int(L, ClientHeight());
}

int l_ClientWidthBase(lua_State* L) {
    check_args(L, "_ClientWidthBase", {});
    return push_int(L, kDesignWidth);
}

int l_ClientHeightBase(lua_State* L) {
    check_args(L, "_ClientHeightBase", {});
    return push_int(L, kDesignHeight);
}

int l_VisualWidth(lua_State* L) {
    check_args(L, "_VisualWidth", {});
    return push_int(L, VisualWidth());
}

int l_VisualHeight(lua_State* L) {
    check_args(L, "_VisualHeight", {});
    return push_int(L, VisualHeight());
}

constexpr script_function_t kFunctions[] = {
    {"_select", l_select},
    {"_param", l_param},
    {"_branch", l_branch},
    {"_save", l_save},
    {"_saved_label", l_saved_label},
    {"_abort_save_point", l_abort_save_point},
    {"_curtain", l_curtain},
    {"_playmovie", l_playmovie},
    {"_waitmovie", l_waitmovie},
    {"_stopmovie", l_stopmovie},
    {"_is_exist_label", l_is_exist_label},
    {"_is_exist", l_is_exist},
    {"_request_snapshot_for_save", l_request_snapshot_for_save},
    {"_snapshot_for_save", l_snapshot_for_save},
    {"_ClientWidth", l_ClientWidth},
    {"_ClientHeight", l_ClientHeight},
    {"_ClientWidthBase", l_ClientWidthBase},
    {"_ClientHeightBase", l_ClientHeightBase},
    {"_VisualWidth", l_VisualWidth},
    {"_VisualHeight", l_VisualHeight},
};

}  // namespace

void open_choice_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
