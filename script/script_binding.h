// The binding frame of the script API: the argument checks, conversions and
// error texts that every wrapper of a game function follows.
//
// A wrapper is a plain function: it checks its arguments first (a failed
// check raises a Lua error, which unwinds with longjmp), then converts them,
// calls the game function and pushes the result. No object with a destructor
// may be alive in the wrapper while a check or a push can raise; game
// functions that return text return it from to_temporary_c_str.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

struct lua_State;

namespace script_binding {

enum class arg_t {
    number,   // a number or a numeric string
    string,   // a string, a number or nil
    boolean,  // a boolean or nil
    table,
    optional_number,   // a number, nil or nothing (read as 0)
    optional_boolean,  // a boolean, nil or nothing (read as false)
};

// Checks arguments 1..n against `types`, then that there is no argument n+1.
// On the first failure raises "error in function '<name>'.\n     argument #k
// is '<given>'; '<expected>' expected.\n" (with the caller's position first).
void check_args(lua_State* state, const char* function, std::initializer_list<arg_t> types);

// The name of the value's type in error texts: "[no object]" for a missing
// argument, the registered name of a user type, else Lua's type name.
const char* type_name(lua_State* state, int index);

// A number truncated toward zero to a 32-bit integer; NaN and numbers outside
// the range give -2147483648.
std::int32_t to_int(double value);
// A number truncated toward zero to an unsigned 32-bit integer; -1 or less,
// 2^32 or more and NaN give 4294967295 (a number between -1 and 0 gives 0).
std::uint32_t to_uint(double value);

std::int32_t int_arg(lua_State* state, int index);
std::uint32_t uint_arg(lua_State* state, int index);
double number_arg(lua_State* state, int index);
float float_arg(lua_State* state, int index);
// The text of the argument, or null for nil.
const char* string_arg(lua_State* state, int index);
// The text of the argument, the empty text for nil. Call it after the checks:
// the copy must not be alive while Lua can raise.
std::string text_arg(lua_State* state, int index);
bool boolean_arg(lua_State* state, int index);

// Push one result and return the number of results (1).
int push_int(lua_State* state, std::int32_t value);
int push_number(lua_State* state, double value);
int push_boolean(lua_State* state, bool value);
// Null gives nil.
int push_string(lua_State* state, const char* value);

}  // namespace script_binding
