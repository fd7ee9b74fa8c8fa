// Feeds arbitrary bytes to the host as a script chunk (source or compiled),
// then steps it as a call frame: every outcome must be a logged error or a
// success, never a crash, and the stack must stay balanced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include "core/log.h"
#include "script/lua_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    log_enabled = 0;
    CLuaScript& host = CreateScriptHost();
    host.Open();
    // Bounds the work a fuzzed chunk can do: stop it after a number of instructions.
    lua_sethook(
        host.state(), [](lua_State* state, lua_Debug*) { luaL_error(state, "instruction limit"); },
        LUA_MASKCOUNT, 1000000);
    const std::string path = "script\\fuzz.scb";
    const int top = lua_gettop(host.state());
    host.LoadScriptBuffer(path, reinterpret_cast<const char*>(data), size);
    if (lua_gettop(host.state()) != top) std::abort();
    host.RunScript();
    if (lua_gettop(host.state()) != top) std::abort();
    DestroyScriptHost();
    return 0;
}
