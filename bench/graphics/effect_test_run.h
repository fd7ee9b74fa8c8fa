// The effect test scene as the running program opens it, for the benchmarks
// that time its frames: the title's "effect test" pick, the effects a script
// starts, and the 200 effects the benchmarks keep live.
#pragma once

#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/graphics/frame_stretches_gl.h"
#include "bench/support/program_run.h"
#include "core/process.h"
#include "effect/engine/effect_list.h"
#include "effect/engine/vertex_mgr.h"
#include "field/effect_test_scene.h"
#include "scenario/title/title_screen.h"
#include "script/lua_script.h"

inline bool RunScript(const std::string& chunk) {
    CLuaScript* host = GetScriptHost();
    if (host == nullptr) return false;
    lua_State* L = host->state();
    const bool ran = luaL_dostring(L, chunk.c_str()) == 0;
    lua_settop(L, 0);
    return ran;
}

inline bool EffectTestOnTop() {
    const auto& list = ProcessList();
    return ombrel::EffTestScene() != nullptr && !list.empty() &&
           list.back() == ombrel::EffTestProcess();
}

// The effects a script or the sweep started: every effect but the layers'
// billboard managers, which the scene keeps.
inline std::vector<CEffect*> StartedEffects() {
    std::vector<CEffect*> started;
    for (CEffect* effect : g_effects)
        if (effect != nullptr && dynamic_cast<CVertexMgr*>(effect) == nullptr)
            started.push_back(effect);
    return started;
}

inline void DeleteStartedEffects() {
    for (CEffect* effect : StartedEffects()) delete effect;
}

// Effects 1 to 200 in front of the player, as the effect number sweep
// starts them; how many started.
inline int StartTwoHundred() {
    int started = 0;
    for (int number = 1; number <= 200; ++number)
        started +=
            RunScript("_EFFTEST_StartEffect(" + std::to_string(number) + ", 0, 3, 0, 1, false)")
                ? 1
                : 0;
    return started;
}

// From the program's first frame to the effect test on top with its own
// opening effects gone and their pieces run out, `frame` drawing each
// frame; empty when there, else what went wrong.
template <typename Frame>
std::string OpenEffectTest(Frame&& frame) {
    for (int i = 0; i < 60 && title_screen() == nullptr; ++i) frame();
    if (title_screen() == nullptr || !RunScript("efftest_picked = true ExitTitle()"))
        return "the title did not come up";
    for (int i = 0; i < 90 && !EffectTestOnTop(); ++i) frame();
    if (!EffectTestOnTop()) return "the effect test did not open";
    DeleteStartedEffects();
    for (int i = 0; i < 90; ++i) frame();
    return {};
}

// Runs the program in-process, brings the effect test up with finished
// frames on the program's clock `now`, and then runs `body`, which returns
// what went wrong; the first thing that went wrong, empty when nothing.
template <typename Body>
std::string RunInEffectTest(double& now, Body&& body) {
    std::string error;
    TimedProgramSteps::Times startup;
    const bool started = RunProgramInProcess(
        [&] {
            error = OpenEffectTest([&] { RunFinishedFrame(now); });
            if (error.empty()) error = body();
        },
        startup, now);
    return started ? error : "the program did not start";
}
