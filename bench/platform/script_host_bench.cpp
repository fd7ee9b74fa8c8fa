// The two calls into Lua that run every frame: a call by name with one
// argument and three results, and one call-frame step whose loop function
// answers nil (the frame waits).
#include <benchmark/benchmark.h>

#include <string>

#include "script/api/script_api.h"
#include "script/lua_script.h"
#include "script/script_hooks.h"
#include "script/script_value_list.h"

namespace {

const char kScript[] =
    "function three(a) return a, a + 1, 'text' end\n"
    "function _bench_jump_(label) end\n"
    "function _bench_loop_(label) return nil end\n";

CLuaScript& OpenBenchHost() {
    RegisterScriptApi();
    CLuaScript& host = CreateScriptHost();
    host.Open();
    // Loaded under its path, so that entering the script finds it loaded.
    host.LoadScriptBuffer("script\\bench.scb", kScript, sizeof kScript - 1);
    return host;
}

void BM_CallGlobalFunctionOneArgumentThreeResults(benchmark::State& state) {
    CLuaScript& host = OpenBenchHost();
    ScriptValueList args;
    args.AddNumber(1.0);
    ScriptValueList results;
    for (auto _ : state) {
        results.clear();
        const bool ok = host.CallGlobalFunction("three", &results, 3, &args);
        benchmark::DoNotOptimize(ok);
    }
    DestroyScriptHost();
    script_hooks::reset_script_hooks_for_testing();
}
BENCHMARK(BM_CallGlobalFunctionOneArgumentThreeResults);

void BM_RunScriptStepWithNilLoopResult(benchmark::State& state) {
    CLuaScript& host = OpenBenchHost();
    host.ExecScript("script\\bench.scb", "top");
    for (auto _ : state) {
        const bool ok = host.RunScript();
        benchmark::DoNotOptimize(ok);
    }
    DestroyScriptHost();
    script_hooks::reset_script_hooks_for_testing();
}
BENCHMARK(BM_RunScriptStepWithNilLoopResult);

}  // namespace
