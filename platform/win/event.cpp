// Events over one process-wide lock and condition variable: every state
// change wakes every waiter, which then checks its own events. That keeps
// waits on many events simple and exact; signals are rare enough for it.
#include "platform/win/event.h"

#include <condition_variable>
#include <mutex>

#include "platform/win/last_error.h"

namespace win {
namespace {

std::mutex& EventLock() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& EventChanged() {
    static std::condition_variable changed;
    return changed;
}

}  // namespace

std::shared_ptr<Event> CreateEvent(bool manual_reset, bool initial_state) {
    return std::make_shared<Event>(manual_reset, initial_state);
}

void Event::Set() {
    {
        std::lock_guard lock(EventLock());
        signalled_ = true;
    }
    EventChanged().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventLock());
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(EventLock());
    return signalled_;
}

Dword Event::Wait(Dword milliseconds) {
    Event* self = this;
    return WaitForMultipleObjects(std::span<Event* const>(&self, 1), false, milliseconds);
}

Dword WaitForMultipleObjects(std::span<Event* const> events, bool wait_all, Dword milliseconds) {
    if (events.empty()) {
        SetLastError(kErrorInvalidParameter);
        return kWaitFailed;
    }
    for (Event* event : events) {
        if (event == nullptr) {
            SetLastError(kErrorInvalidParameter);
            return kWaitFailed;
        }
    }
    // Returns the result when the wait is satisfied, consuming automatic
    // resets, or kWaitTimeout when it is not (yet).
    auto satisfied = [&]() -> Dword {
        if (wait_all) {
            for (Event* event : events) {
                if (!event->signalled_) return kWaitTimeout;
            }
            for (Event* event : events) {
                if (!event->manual_reset_) event->signalled_ = false;
            }
            return kWaitObject0;
        }
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->signalled_) {
                if (!events[i]->manual_reset_) events[i]->signalled_ = false;
                return kWaitObject0 + static_cast<Dword>(i);
            }
        }
        return kWaitTimeout;
    };
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock lock(EventLock());
    for (;;) {
        const Dword result = satisfied();
        if (result != kWaitTimeout) return result;
        if (milliseconds == 0) return kWaitTimeout;
        if (milliseconds == kInfinite) {
            EventChanged().wait(lock);
        } else if (EventChanged().wait_until(lock, deadline) == std::cv_status::timeout) {
            const Dword last = satisfied();
            return last;
        }
    }
}

}  // namespace win
