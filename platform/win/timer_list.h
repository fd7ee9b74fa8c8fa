// The message queue's list of timers: when each is due and whether its message
// is waiting in the queue. Not locked; the queue guards it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win/timer.h"

namespace win {

class TimerList {
public:
    using Clock = std::chrono::steady_clock;

    struct Timer {
        Hwnd window = nullptr;
        std::uintptr_t id = 0;
        Clock::duration period{};
        TimerProc proc = nullptr;
        Clock::time_point due{};
        bool pending = false;  // its message is in the queue
    };

    // Adds or restarts a timer and returns its id (see win::SetTimer).
    std::uintptr_t Set(Hwnd window, std::uintptr_t id, Uint elapse_ms, TimerProc proc,
                       Clock::time_point now);
    bool Kill(Hwnd window, std::uintptr_t id);

    // The timers that are due and have no message waiting; each is marked
    // pending and its next due time is one period after `now`.
    std::vector<Timer> TakeDue(Clock::time_point now);

    // The timer's message left the queue.
    void Retrieved(Hwnd window, std::uintptr_t id);

    // Whether the timer still exists with this procedure.
    bool IsLive(Hwnd window, std::uintptr_t id, TimerProc proc) const;

    // The earliest due time among timers without a waiting message.
    std::optional<Clock::time_point> NextDue() const;

    void ForgetWindow(Hwnd window);
    void Clear();

private:
    Timer* Find(Hwnd window, std::uintptr_t id);
    const Timer* Find(Hwnd window, std::uintptr_t id) const;

    std::vector<Timer> timers_;
    std::uintptr_t next_thread_id_ = 1;
};

}  // namespace win
