// The script API: every game function scripts call, registered into the Lua
// state when the host opens it.
#pragma once

#include <cstdint>
#include <span>

struct lua_State;

namespace script_hooks {
class battle_script_api_i;
}

// Registers the user types, the function families, the class USERICONINF,
// the constants and the variable QuietNaN into the global table. Returns 1.
int script_api_open(lua_State* state);

// Makes the host call script_api_open whenever it opens its state; called once
// at start-up.
void RegisterScriptApi();

// The settings of the loaded user icon as scripts see them.
struct USERICONINF {
    std::int32_t div_x = 0;
    std::int32_t div_y = 0;
    std::int32_t size = 0;
};

// Pushes a copy of `value` as a USERICONINF userdata that Lua owns (its
// collector deletes it).
void push_usericoninf(lua_State* state, const USERICONINF& value);

// One script function of a family: its Lua name and its wrapper.
struct script_function_t {
    const char* name;
    int (*function)(lua_State* state);
};

// Registers the functions into the current module, in their order.
void register_script_functions(lua_State* state, std::span<const script_function_t> functions);

// Registration of each family of functions, in the order script_api_open
// calls them.
void open_variable_api(lua_State* state);
void open_text_api(lua_State* state);
void open_stand_api(lua_State* state);
void open_layer_api(lua_State* state);
void open_sound_api(lua_State* state);
void open_choice_api(lua_State* state);
// The functions the variable, text and layer families register, in their
// order.
std::span<const script_function_t> variable_api_functions();
std::span<const script_function_t> text_api_functions();
std::span<const script_function_t> layer_api_functions();
void open_system_api(lua_State* state);
// The user icon sheet, the title screen, and the ambient scene with the
// staff roll (after the class USERICONINF), and the functions each
// registers, in their order.
void open_user_icon_api(lua_State* state);
void open_title_api(lua_State* state);
void open_scene_api(lua_State* state);
// The effect test's functions, after the constants.
void open_efftest_api(lua_State* state);
std::span<const script_function_t> user_icon_api_functions();
std::span<const script_function_t> title_api_functions();
std::span<const script_function_t> scene_api_functions();
// The game data's numbered variables, maze rank and names (after QuietNaN).
void open_game_value_api(lua_State* state);
// The party, its valets, their growth and the shortcuts.
void open_party_api(lua_State* state);
// The selected item, the item lists, storage, delivery and equipping.
void open_item_api(lua_State* state);
// The latest battle outcome.
void open_battle_result_api(lua_State* state);
// Making, running and ending a battle, its floors and floor queries.
void open_battle_api(lua_State* state);

// The battle's and camp's plain Lua functions whose work lies in the game
// data, which the script host registers once per state; registered with
// the host at start-up.
script_hooks::battle_script_api_i& battle_functions();
