// Script functions of the choices and branches, the save points and the save
// snapshot, the curtain, the movies (this program plays none), the existence
// queries and the screen sizes.
//
// The pass-throughs are bound from the body's signature
// (script/api/bound_function.h); the hand-written wrappers gather their texts
// into a list, push the save's label as userdata, or give a fixed result.
#include <array>
#include <string>
#include <vector>

#include <tolua++.h>
#include <lua.hpp>

#include "scenario/layers/choice_functions.h"
#include "scenario/messages/page_functions.h"
#include "scenario/player/scene_queries.h"
#include "scenario/player/script_controls.h"
#include "scenario/saves/save_point.h"
#include "scenario/saves/save_slot_file.h"
#include "script/api/bound_function.h"
#include "script/api/script_api.h"
#include "script/script_binding.h"

namespace {

using script_api_binding::bind;
using script_binding::arg_t;
using script_binding::boolean_arg;
using script_binding::check_args;
using script_binding::int_arg;
using script_binding::push_boolean;
using script_binding::push_int;
using script_binding::text_arg;

// Must equal the number of string entries in the check list of l_select, since its loop reads this
// many arguments after the first three: 3 + 16 = 19 in all.
constexpr int kChoiceTexts = 16;
// The same tie holds for l_branch: one number and 16 strings, 17 arguments in all.
constexpr int kBranchLabels = 16;
constexpr std::int32_t kDesignWidth = 1280;
constexpr std::int32_t kDesignHeight = 720;

// Written by hand because the binding template has no conversion to a list of texts.
int l_select(lua_State* L) {
    check_args(
        L, "_select",
        {arg_t::number, arg_t::boolean, arg_t::number,  //
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string, arg_t::string,
         arg_t::string, arg_t::string, arg_t::string, arg_t::string});
    // Built only after check_args has passed: a Lua error raised there leaves by longjmp and would
    // skip the destructors of these strings.
    std::vector<std::string> texts;
    // Text 0 is argument 4 and text 15 is argument 19. A nil gives an empty string, so the list
    // has 16 entries however many choices the script fills in.
    for (int text = 0; text < kChoiceTexts; ++text) texts.push_back(text_arg(L, 4 + text));
    _select(int_arg(L, 1), boolean_arg(L, 2), int_arg(L, 3), texts);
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
    // Label 0 comes from argument 2 and label 15 from argument 17; a nil leaves an empty label in
    // its place, so later labels keep their index.
    for (int label = 0; label < kBranchLabels; ++label) labels[label] = text_arg(L, 2 + label);
    _branch(int_arg(L, 1), labels);
    return 0;
}

// The pushed pointer is the label's own buffer, not a copy, so it holds only until that string is
// changed or destroyed.
int l_saved_label(lua_State* L) {
    check_args(L, "_saved_label", {});
    // The label field of the prepared save's header; Lua only holds it.
    tolua_pushusertype(L, const_cast<char*>(main_save_data().header.label.c_str()), "const");
    return 1;
}

int l_waitmovie(lua_State* L) {
    check_args(L, "_waitmovie", {});
    // A script that loops while this answers true leaves the loop at once.
    return push_boolean(L, false);
}

int l_stopmovie(lua_State* L) {
    check_args(L, "_stopmovie", {});
    return 0;
}

int l_ClientWidthBase(lua_State* L) {
    check_args(L, "_ClientWidthBase", {});
    return push_int(L, kDesignWidth);
}

int l_ClientHeightBase(lua_State* L) {
    check_args(L, "_ClientHeightBase", {});
    return push_int(L, kDesignHeight);
}

// A bound entry gives its name once for both the table and the argument check; the others repeat
// it in their check_args call, so a rename must change both places.
constexpr script_function_t kFunctions[] = {
    {"_select", l_select},
    bind<"_param", &_param>(),
    {"_branch", l_branch},
    bind<"_save", &_save>(),
    {"_saved_label", l_saved_label},
    bind<"_abort_save_point", &_abort_save_point>(),
    bind<"_curtain", &_curtain>(),
    bind<"_playmovie", &_playmovie>(),
    {"_waitmovie", l_waitmovie},
    {"_stopmovie", l_stopmovie},
    bind<"_is_exist_label", &_is_exist_label>(),
    bind<"_is_exist", &_is_exist>(),
    bind<"_request_snapshot_for_save", &RequestSnapshotForSave>(),
    bind<"_snapshot_for_save", &_snapshot_for_save>(),
    bind<"_ClientWidth", &ClientWidth>(),
    bind<"_ClientHeight", &ClientHeight>(),
    {"_ClientWidthBase", l_ClientWidthBase},
    {"_ClientHeightBase", l_ClientHeightBase},
    bind<"_VisualWidth", &VisualWidth>(),
    bind<"_VisualHeight", &VisualHeight>(),
};

}  // namespace

void open_choice_api(lua_State* state) {
    register_script_functions(state, kFunctions);
}
