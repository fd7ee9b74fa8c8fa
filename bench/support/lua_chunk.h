// Calls a compiled Lua chunk once per benchmark iteration in a script host
// with the program's script API, and takes the host down afterwards.
#pragma once

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"

inline void RunLuaChunk(benchmark::State& state, const char* chunk) {
    RegisterScriptApi();
    CLuaScript& host = CreateScriptHost();
    host.Open();
    lua_State* L = host.state();
    luaL_loadstring(L, chunk);
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        benchmark::DoNotOptimize(lua_pcall(L, 0, 1, 0));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    DestroyScriptHost();
    SetScriptApiOpen(nullptr);
    script_hooks::reset_script_hooks_for_testing();
}
