// Running chunks of Lua in the script host for tests: a chunk, an
// expression's value as text, and the error a chunk raises.
#pragma once

#include <string>

#include <lua.hpp>

#include "script/lua_script.h"

namespace script_testing {

// Runs a chunk named `name`; true when it ran without a reported error.
inline bool RunChunk(CLuaScript& host, const std::string& name, const std::string& chunk) {
    return host.LoadScriptBuffer(name, chunk.data(), chunk.size());
}

// Evaluates an expression in a chunk named `name` to its tostring text.
inline std::string EvalChunk(CLuaScript& host, const std::string& name,
                             const std::string& expression) {
    RunChunk(host, name, "__eval = tostring(" + expression + ")");
    lua_State* L = host.state();
    lua_getglobal(L, "__eval");
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    return value;
}

// The message of a failed protected call of `chunk`, or "" when it ran.
inline std::string ErrorOfChunk(lua_State* L, const std::string& chunk) {
    const int top = lua_gettop(L);
    std::string message;
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
    lua_settop(L, top);
    return message;
}

}  // namespace script_testing
