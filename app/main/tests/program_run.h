// The shared program fixture with what tests that play the running program
// need besides: its log, and the pointer, clicks, keys and mouse buttons fed
// as the main window gets them.
#pragma once

#include <cstdint>
#include <string>

#include "app/frame_hooks.h"
#include "app/main/tests/program_run_fixture.h"
#include "app/main/tests/test_output_files.h"
#include "platform/input/raw_input.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_display.h"
#include "platform/win/window_messages.h"

namespace program_run {

class ProgramRunTest : public solvenk::testing::ProgramRunTest {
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
};

}  // namespace program_run
