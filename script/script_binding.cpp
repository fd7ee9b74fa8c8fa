// Argument checks, conversions and pushes of the script API's wrappers.
#include "script/script_binding.h"

#include <cmath>

#include <lua.hpp>

namespace script_binding {
namespace {

const char* Expected(arg_t type) {
    switch (type) {
        case arg_t::number:
        case arg_t::optional_number:
            return "number";
        case arg_t::string:
            return "string";
        case arg_t::boolean:
        case arg_t::optional_boolean:
            return "boolean";
        case arg_t::table:
            return "table";
    }
    return "";
}

// lua_isnumber accepts numeric strings such as "12", and lua_isstring accepts numbers. The plain
// string and boolean kinds take an explicit nil but not a missing argument, for which lua_isnil is
// false; only the optional kinds allow both.
bool Matches(lua_State* state, int index, arg_t type) {
    switch (type) {
        case arg_t::number:
            return lua_isnumber(state, index) != 0;
        case arg_t::string:
            return lua_isnil(state, index) || lua_isstring(state, index);
        case arg_t::boolean:
            return lua_isnil(state, index) || lua_isboolean(state, index);
        case arg_t::table:
            return lua_istable(state, index);
        case arg_t::optional_number:
            return lua_isnoneornil(state, index) || lua_isnumber(state, index);
        case arg_t::optional_boolean:
            return lua_isnoneornil(state, index) || lua_isboolean(state, index);
    }
    return false;
}

// Does not return: luaL_error leaves through the protected call.
void RaiseArgument(lua_State* state, const char* function, int index, const char* expected) {
    luaL_error(state, "error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
               function, index, type_name(state, index), expected);
}

}  // namespace

void check_args(lua_State* state, const char* function, std::initializer_list<arg_t> types) {
    int index = 1;
    for (const arg_t type : types) {
        if (!Matches(state, index, type)) RaiseArgument(state, function, index, Expected(type));
        ++index;
    }
    // After the loop index is one past the last declared argument. With two types and three
    // arguments, 3 >= 3 raises for argument #3, even if it is nil.
    if (lua_gettop(state) >= index) RaiseArgument(state, function, index, "[no object]");
}

const char* type_name(lua_State* state, int index) {
    const int type = lua_type(state, index);
    if (type == LUA_TNONE) return "[no object]";
    if (type == LUA_TUSERDATA && lua_getmetatable(state, index)) {
        // User types map their metatable to their name in the registry.
        lua_rawget(state, LUA_REGISTRYINDEX);
        const char* name = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
        lua_pop(state, 1);
        // The registry keeps the name string alive while the type exists.
        if (name != nullptr) return name;
    }
    return lua_typename(state, type);
}

// Truncates toward zero, so 2147483647.9 still fits and gives 2147483647. The negated test also
// catches NaN, which fails both comparisons; it and values out of range give INT32_MIN.
std::int32_t to_int(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Values between -1 and 0 truncate to 0, so -0.5 gives 0, while -1, 4294967296 and NaN give
// UINT32_MAX.
std::uint32_t to_uint(double value) {
    if (!(value > -1.0 && value < 4294967296.0)) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

// lua_tonumber gives 0 for a missing or nil argument, so an omitted optional number reads as 0.
std::int32_t int_arg(lua_State* state, int index) {
    return to_int(lua_tonumber(state, index));
}

std::uint32_t uint_arg(lua_State* state, int index) {
    return to_uint(lua_tonumber(state, index));
}

double number_arg(lua_State* state, int index) {
    return lua_tonumber(state, index);
}

// NaN fails the limit test and passes through the plain conversion as NaN.
float float_arg(lua_State* state, int index) {
    const double value = lua_tonumber(state, index);
    // Beyond the largest single value (plus half its last step) the nearest
    // single value is infinity; the plain conversion would be undefined.
    if (std::fabs(value) >= 3.4028235677973366e38)
        return static_cast<float>(std::copysign(HUGE_VAL, value));
    return static_cast<float>(value);
}

// Null for nil. The pointer belongs to Lua and is valid only while the string is still referenced
// there; text_arg makes a copy instead.
const char* string_arg(lua_State* state, int index) {
    return lua_tostring(state, index);
}

// Copies up to the first zero byte; nil becomes an empty string.
std::string text_arg(lua_State* state, int index) {
    const char* text = lua_tostring(state, index);
    return text != nullptr ? text : "";
}

bool boolean_arg(lua_State* state, int index) {
    return lua_toboolean(state, index) != 0;
}

// Like the other pushes, returns 1, the number of results, so a wrapper can return the call
// directly.
int push_int(lua_State* state, std::int32_t value) {
    lua_pushnumber(state, static_cast<lua_Number>(value));
    return 1;
}

int push_number(lua_State* state, double value) {
    lua_pushnumber(state, value);
    return 1;
}

int push_boolean(lua_State* state, bool value) {
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// Null is pushed as nil and still counts as one result. Lua copies the text, so the caller's
// buffer may go away afterwards.
int push_string(lua_State* state, const char* value) {
    if (value == nullptr) {
        lua_pushnil(state);
    } else {
        lua_pushstring(state, value);
    }
    return 1;
}

}  // namespace script_binding
