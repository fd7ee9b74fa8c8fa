// Events shaped after the system's event objects: manual-reset events stay
// signalled until reset; automatic-reset events release one wait and reset
// themselves. Waits take any number of events (there is no 64-handle limit).
#pragma once

#include <memory>
#include <span>

#include "platform/win/types.h"

namespace win {

inline constexpr Dword kInfinite = 0xFFFFFFFFu;
inline constexpr Dword kWaitObject0 = 0;
inline constexpr Dword kWaitTimeout = 258;
inline constexpr Dword kWaitFailed = 0xFFFFFFFFu;

class Event {
public:
    Event(bool manual_reset, bool initial_state)
        : manual_reset_(manual_reset), signalled_(initial_state) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // kWaitObject0 when signalled within `milliseconds` (kInfinite: no
    // limit), else kWaitTimeout.
    Dword Wait(Dword milliseconds);
    // Whether the event is signalled now; does not reset it.
    bool IsSet() const;

private:
    friend Dword WaitForMultipleObjects(std::span<Event* const> events, bool wait_all,
                                        Dword milliseconds);
    const bool manual_reset_;
    bool signalled_;  // guarded by the process-wide event lock
};

// Events are shared: the thread that signals one may outlive the code that
// waits on it. Dropping the last reference is CloseHandle.
std::shared_ptr<Event> CreateEvent(bool manual_reset, bool initial_state);

// Waits until one event (wait_all false: returns kWaitObject0 + its index,
// the lowest when several are signalled) or all of them at once (wait_all
// true: returns kWaitObject0) are signalled; automatic-reset events that
// satisfy the wait are reset. kWaitTimeout after `milliseconds`; kWaitFailed
// with kErrorInvalidParameter for an empty list or a null event.
Dword WaitForMultipleObjects(std::span<Event* const> events, bool wait_all, Dword milliseconds);

}  // namespace win
