// The program's entry point and its message loop, the only scheduler: frames
// run whenever the queue is idle and the game is not paused, and after a
// handled message only when the input state changed.
#pragma once

#include <functional>

#include "platform/win/window.h"
#include "platform/win/window_accelerators.h"

namespace app {

// The accelerator resource that the loop translates.
inline constexpr int kMainAcceleratorsId = 103;

// One frame of the game; `advance` is false when only a redraw is wanted.
using frame_function_t = std::function<void(bool advance)>;

// Replaces the frame function (RunFrame); an empty one puts RunFrame back.
void set_frame_function(frame_function_t frame);

// One frame: the frame function with `advance`, run a second time when it set
// the frame-redo flag (which is cleared first). The loop calls it with true,
// a paint message with false.
void run_one_frame(bool advance);

// Runs the loop until the queue reports quit (result 0) or fails (-1).
int run_message_loop(win::Haccel accelerators);

// Loads the accelerators 103, runs the loop and, once it ends, records the
// clean end ("SafetyQuit" = 0 in section "main"). Returns 0.
int run_main_loop();

// The program instance that WinMain was given, for loading resources.
win::Hinstance program_instance();

}  // namespace app

// The program's entry point after the runtime's start-up: runs the start-up
// sequence of program_hooks() (whose run_loop is normally run_main_loop), the
// loop and the shut-down. The previous instance, command line and show
// command are not used. Always returns 0.
int WinMain(win::Hinstance instance, win::Hinstance previous, char* command_line, int show_command);
