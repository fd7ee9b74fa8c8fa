// One _effect call from a script (a move command built by the binding and
// appended to the pending commands), against the bare baseline of a Lua
// call of a C function that only reads the same ten arguments.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "app/frame_hooks.h"
#include "app/screen_mode.h"
#include "bench/support/paired_timing.h"
#include "scenario/layers/picture_functions.h"
#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"

namespace {

int BareEffect(lua_State* L) {
    double sum = 0;
    for (int i = 1; i <= 10; ++i)
        if (i != 8) sum += lua_tonumber(L, i);
    benchmark::DoNotOptimize(lua_tostring(L, 8));
    benchmark::DoNotOptimize(sum);
    return 0;
}

// Compiles `call` once as a function and leaves it in the registry.
int Compile(lua_State* L, const char* call) {
    luaL_loadstring(L, call);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

bool CallCompiled(lua_State* L, int reference) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    return lua_pcall(L, 0, 0, 0) == 0;
}

void BM_ScriptEffectCall(benchmark::State& state) {
    app::base_screen_size() = {1280, 720};
    app::content_rect() = {};
    RegisterScriptApi();
    CLuaScript& host = CreateScriptHost();
    host.Open();
    lua_State* L = host.state();
    lua_register(L, "bare_effect", BareEffect);
    const int effect = Compile(L, "_effect(2, 0.5, 0.25, 0, 0, 0, 0, 'box', 0.5, 0)");
    const int bare = Compile(L, "bare_effect(2, 0.5, 0.25, 0, 0, 0, 0, 'box', 0.5, 0)");
    std::vector<layer_command_t>& pending = scenario_functions::pending_layer_commands();
    PairedTiming timing;
    timing.Run(
        state,
        [&] {
            benchmark::DoNotOptimize(CallCompiled(L, effect));
            // Kept small, as a script hands its commands to a layer soon.
            if (pending.size() >= 64) pending.clear();
        },
        [&] { benchmark::DoNotOptimize(CallCompiled(L, bare)); });
    timing.Report(state, "bare_lua_call");
    DestroyScriptHost();
    scenario_functions::reset_picture_functions_for_testing();
    script_hooks::reset_script_hooks_for_testing();
    app::content_rect() = {};
}
BENCHMARK(BM_ScriptEffectCall)->UseManualTime();

}  // namespace
