// The process-wide flags that steer the message loop and the frame. They are
// plain values of the main thread: the window procedure, dialog-box mode and
// game code of higher subsystems write them; the loop and the frame read them.
#pragma once

#include <cstdint>

namespace app {

struct loop_flags_t {
    // 0: frames run whenever the queue is idle; else the loop blocks in the queue.
    std::int32_t pause = 0;
    // Non-zero: the next frame advances by exactly 1/30 s and pauses again.
    std::int32_t single_step = 0;
    // Non-zero: the loop runs the frame a second time at once, clearing it.
    std::int32_t frame_redo = 0;
    // 1 once the loop has started; from then on a paint message runs a frame.
    std::uint8_t loop_running = 0;
    // Non-zero: the next frame neither draws nor presents, and clears it.
    std::uint8_t draw_skip = 0;
};

loop_flags_t& loop_flags();

void reset_loop_flags_for_testing();

}  // namespace app
