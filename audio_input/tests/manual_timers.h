// Window timers moved on by hand: the message queue's own timers run on a
// manual clock, so each timer tick happens exactly when the test moves time
// on. The manual clock is also the elapsed-time clock of the test.
#pragma once

#include <cstdint>

#include "platform/win/message_queue.h"
#include "platform/win/timer.h"
#include "platform/win/window_messages.h"
#include "tests/support/manual_clock.h"

namespace audio_test {

class ManualTimers {
public:
    // Moves time on by `ms`, one millisecond at a time, dispatching each
    // timer message as it falls due.
    void Advance(std::uint64_t ms) {
        for (std::uint64_t i = 0; i < ms; ++i) {
            clock_.Advance(0.001);
            win::Msg msg;
            while (win::PeekMessage(&msg, nullptr, win::kWmTimer, win::kWmTimer, win::kPmRemove))
                win::DispatchMessage(&msg);
        }
    }

    // Stops the timer; false when it was not running.
    static bool Stop(win::Hwnd window, std::uintptr_t id) {
        return win::KillTimer(window, id) != 0;
    }

private:
    solvenk::testing::ManualClock clock_;
};

}  // namespace audio_test
