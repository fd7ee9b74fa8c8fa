// The effect test as a player opens it, for tests that show effects in the
// running program: the program starts, the sample title's "effect test"
// button is clicked, the walk-around scene runs over the sample field (with
// the sample effects 164 and 36 its script starts), and the test starts any
// effect by number through the scene's own script function.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <lua.hpp>

#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "core/process.h"
#include "field/effect_test_scene.h"
#include "platform/input/raw_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"
#include "scenario/scenario_host.h"
#include "scenario/title_screen.h"
#include "script/lua_script.h"
#include "script/prepare_script.h"

namespace effect_test_run {

class EffectTestRunTest : public solvenk::testing::ProgramRunTest {
protected:
    // The program's log (ASCII lines only).
    static std::string LogText() {
        const std::string text = solvenk::testing::ProgramLogText();
        return text.empty() ? "(no log)" : text;
    }
    static bool Logged(const std::string& line) {
        return LogText().find(line) != std::string::npos;
    }

    // Handles every message waiting in the queue.
    static void DispatchPending() {
        win::Msg msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::kPmRemove)) win::DispatchMessage(&msg);
    }
    // Puts the pointer at client position (x, y) of the main window.
    static void PointerTo(int x, int y) {
        win::Rect window;
        win::GetWindowRect(app::main_window(), &window);
        win::SetCursorPos(window.left + x, window.top + y);
    }
    // A left click at client position (x, y), as the main window gets it.
    static void ClickAt(int x, int y) {
        PointerTo(x, y);
        for (const win::Uint message : {win::kWmLButtonDown, win::kWmLButtonUp}) {
            win::PostMessage(app::main_window(), message, 0, 0);
            DispatchPending();
        }
    }
    // A raw input report as the device sends it, handled at once.
    static void PostRaw(const input::RawInput& report) {
        win::PostMessage(app::main_window(), input::kWmInput, 0, input::StoreRawInput(report));
        DispatchPending();
    }
    // A key pressed or released as the keyboard reports it.
    static void RawKey(std::uint16_t make_code, std::uint16_t virtual_key, bool released) {
        input::RawInput report;
        report.type = input::kRimTypeKeyboard;
        report.size = input::kRawKeyboardSize;
        report.keyboard.make_code = make_code;
        report.keyboard.virtual_key = virtual_key;
        report.keyboard.flags = released ? input::kRiKeyBreak : 0;
        PostRaw(report);
    }
    // Mouse button `button` (0 left, 1 right) pressed or released as the
    // mouse reports it.
    static void RawButton(int button, bool released) {
        input::RawInput report;
        report.size = input::kRawMouseSize;
        report.mouse.button_flags =
            released ? input::kRiMouseButtonUp[button] : input::kRiMouseButtonDown[button];
        PostRaw(report);
    }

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

}  // namespace effect_test_run
