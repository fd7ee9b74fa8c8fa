// Starting and stopping timers of the message queue.
#include "platform/win/timer.h"

#include "platform/win/clock.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue_state.h"

namespace win {

std::uintptr_t SetTimer(Hwnd window, std::uintptr_t id, Uint elapse_ms, TimerProc proc) {
    if (window != nullptr && !IsWindow(window)) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    MessageQueueState& state = message_queue_state();
    std::unique_lock guard(state.lock);
    const std::uintptr_t result = state.timers.Set(window, id, elapse_ms, proc, TimerClockNow());
    // A waiting retrieval must learn the new, possibly earlier, due time.
    NotifyPosted(state, guard);
    return result;
}

Bool KillTimer(Hwnd window, std::uintptr_t id) {
    MessageQueueState& state = message_queue_state();
    std::lock_guard guard(state.lock);
    if (!state.timers.Kill(window, id)) return 0;
    DropTimerMessages(state, window, id);
    return 1;
}

}  // namespace win
