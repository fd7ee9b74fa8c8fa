// Registration of the script API, the user type USERICONINF, the constants
// and QuietNaN.
#include "script/api/script_api.h"

#include <bit>
#include <memory>

#include <tolua++.h>
#include <lua.hpp>

#include "script/lua_script.h"
#include "script/script_binding.h"

namespace {

using script_binding::to_int;
using script_binding::type_name;

// Runs when Lua collects a USERICONINF that it owns. The unique_ptr takes the object over and
// deletes it on return; a null pointer deletes nothing.
int CollectUserIcon(lua_State* state) {
    std::unique_ptr<USERICONINF> owned(
        static_cast<USERICONINF*>(tolua_tousertype(state, 1, nullptr)));
    return 0;
}

// The accessors raise their errors before anything with a destructor exists.
USERICONINF* Self(lua_State* state, const char* field) {
    auto* self = static_cast<USERICONINF*>(tolua_tousertype(state, 1, nullptr));
    // luaL_error does not return, so the accessors can use the result without a null test.
    if (self == nullptr) luaL_error(state, "invalid 'self' in accessing variable '%s'", field);
    return self;
}

// The assigned value is at index 2. lua_isnumber also accepts text that reads as a number, so "12"
// passes and is converted by the setter; nil raises the error.
void CheckAssignedNumber(lua_State* state) {
    if (!lua_isnumber(state, 2)) {
        luaL_error(state, "%s\n     value is '%s'; '%s' expected.\n",
                   "invalid type in variable assignment.", type_name(state, 2), "number");
    }
}

int GetDivX(lua_State* state) {
    return script_binding::push_int(state, Self(state, "div_x")->div_x);
}
int GetDivY(lua_State* state) {
    return script_binding::push_int(state, Self(state, "div_y")->div_y);
}
int GetSize(lua_State* state) {
    return script_binding::push_int(state, Self(state, "size")->size);
}

int SetDivX(lua_State* state) {
    USERICONINF* self = Self(state, "div_x");
    CheckAssignedNumber(state);
    // Reached only after both checks, so a failed assignment leaves the old value in place.
    self->div_x = to_int(tolua_tonumber(state, 2, 0));
    return 0;
}

int SetDivY(lua_State* state) {
    USERICONINF* self = Self(state, "div_y");
    CheckAssignedNumber(state);
    self->div_y = to_int(tolua_tonumber(state, 2, 0));
    return 0;
}

int SetSize(lua_State* state) {
    USERICONINF* self = Self(state, "size");
    CheckAssignedNumber(state);
    self->size = to_int(tolua_tonumber(state, 2, 0));
    return 0;
}

int GetQuietNaN(lua_State* state) {
    // The exponent bits are all ones and the top fraction bit is set, which makes a quiet NaN. It
    // is unequal even to itself, so a script cannot find it with ==.
    lua_pushnumber(state, std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}));
    return 1;
}

struct Constant {
    const char* name;
    double value;
};

constexpr Constant kConstants[] = {
    {"EFFTEST_H", 1},     {"EFFRSL_NONE", 0}, {"EFFRSL_MENU", 1},  {"EFFRSL_EVENT", 2},
    {"EFFRSL_DEBUG", 99}, {"TAG_Map", -1},    {"TAG_Player", -10}, {"TAG_Camera", -20},
};

}  // namespace

// Gives Lua its own copy, so the caller's value may go away afterwards.
void push_usericoninf(lua_State* state, const USERICONINF& value) {
    // A raw pointer: the push may raise, and Lua owns the object once pushed.
    auto* object = new USERICONINF(value);
    tolua_pushusertype_and_takeownership(state, object, "USERICONINF");
}

// Order matters: the user types are declared before anything uses them, and every register call
// needs an open module to write to.
int script_api_open(lua_State* state) {
    tolua_open(state);
    tolua_usertype(state, "const");
    tolua_usertype(state, "USERICONINF");
    tolua_usertype(state, "BOOL");
    tolua_module(state, nullptr, 1);
    tolua_beginmodule(state, nullptr);

    // The scenario families in their declared order, then the system
    // functions.
    open_variable_api(state);
    open_text_api(state);
    open_stand_api(state);
    open_layer_api(state);
    open_sound_api(state);
    open_choice_api(state);
    open_system_api(state);

    // Names the collector, so objects owned by Lua are freed through it. The three variables
    // belong to the class because they stand between its beginmodule and endmodule.
    tolua_cclass(state, "USERICONINF", "USERICONINF", "", CollectUserIcon);
    tolua_beginmodule(state, "USERICONINF");
    tolua_variable(state, "div_x", GetDivX, SetDivX);
    tolua_variable(state, "div_y", GetDivY, SetDivY);
    tolua_variable(state, "size", GetSize, SetSize);
    tolua_endmodule(state);

    open_user_icon_api(state);
    open_title_api(state);
    open_scene_api(state);

    for (const Constant& constant : kConstants)
        tolua_constant(state, constant.name, constant.value);
    open_efftest_api(state);
    // No setter is given, as scripts are only meant to read it.
    tolua_variable(state, "QuietNaN", GetQuietNaN, nullptr);

    // The game data's families; the imported data comes before them once it
    // exists.
    open_game_value_api(state);
    open_party_api(state);
    open_item_api(state);
    open_battle_result_api(state);
    open_battle_api(state);

    tolua_endmodule(state);
    return 1;
}

// Only hands over the function; the registration happens when script_api_open is run.
void RegisterScriptApi() {
    SetScriptApiOpen(script_api_open);
}

// tolua_function writes into the module on top of the Lua stack, so this has to run between
// tolua_beginmodule and tolua_endmodule.
void register_script_functions(lua_State* state, std::span<const script_function_t> functions) {
    for (const script_function_t& function : functions)
        tolua_function(state, function.name, function.function);
}
