// The effect test as a player opens it, for tests that show effects in the
// running program: the program starts, the sample title's "effect test"
// button is clicked, the walk-around scene runs over the sample field (with
// the sample effects 164 and 36 its script starts), and the test starts any
// effect by number through the scene's own script function.
#pragma once

#include <functional>
#include <string>

#include <lua.hpp>

#include "app/main/tests/program_run.h"
#include "core/process.h"
#include "field/effect_test_scene.h"
#include "scenario/scenario_host.h"
#include "scenario/title_screen.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"

namespace program_run {

class EffectTestRunTest : public ProgramRunTest {
protected:
    // The frames after the click until the scene runs, at most.
    static constexpr int kOpeningFrames = 60;

    // Whether the effect test scene is the top process.
    static bool EffectTestOnTop() {
        const auto& list = ProcessList();
        return ombrel::EffTestScene() != nullptr && !list.empty() &&
               list.back() == ombrel::EffTestProcess();
    }

    // Waits for the sample title, clicks its "effect test" button (result
    // 5) and runs frames from clock time `at` on until the scene is on top;
    // whether it is.
    bool OpenEffectTest(double& at) {
        for (int i = 0; i < 40 && title_screen() == nullptr; ++i) FrameAt(at += 0.1);
        const TitleScreen* screen = title_screen();
        if (screen == nullptr) return false;
        const TitleItem* button = nullptr;
        for (const auto& item : screen->items)
            if (item->left_result == 5) button = item.get();
        if (button == nullptr) return false;
        ClickAt((button->hit.left + button->hit.right) / 2,
                (button->hit.top + button->hit.bottom) / 2);
        for (int i = 0; i < kOpeningFrames && !EffectTestOnTop(); ++i) FrameAt(at += 1.0 / 30);
        return EffectTestOnTop();
    }

    // Calls `_EFFTEST_StartEffect(number, <arguments>)` in the script host,
    // as a script does: `arguments` are the Lua arguments after the number
    // (offset from the player, scale, follow, then the optional ones).
    // Whether the call ran and answered true.
    static bool StartEffect(int number, const std::string& arguments = "0, 3, 0, 1, false") {
        CLuaScript* host = GetScriptHost();
        if (host == nullptr) return false;
        lua_State* L = host->state();
        const std::string call =
            "return _EFFTEST_StartEffect(" + std::to_string(number) + ", " + arguments + ")";
        if (luaL_dostring(L, call.c_str()) != 0) {
            lua_pop(L, 1);
            return false;
        }
        const bool started = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return started;
    }

    // Starts the program, opens the effect test, starts effect `number`
    // (none for 0) with `arguments`, and runs `body` with the clock time of
    // the last frame; the run fails when the scene does not open or the
    // effect does not start.
    void RunEffectTest(int number, const std::string& arguments,
                       const std::function<void(double& at)>& body) {
        RunProgram([&] {
            double at = 20.0;
            ASSERT_TRUE(OpenEffectTest(at)) << LogText();
            if (number != 0) {
                ASSERT_TRUE(StartEffect(number, arguments)) << LogText();
            }
            body(at);
        });
    }
};

}  // namespace program_run
