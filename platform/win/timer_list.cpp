// Bookkeeping of timers for the message queue.
#include "platform/win/timer_list.h"

#include <algorithm>

namespace win {

std::uintptr_t TimerList::Set(Hwnd window, std::uintptr_t id, Uint elapse_ms, TimerProc proc,
                              Clock::time_point now) {
    // A period of 0 becomes 10 ms, so no timer can be due continuously.
    const Uint clamped = std::clamp(elapse_ms, kUserTimerMinimum, kUserTimerMaximum);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(clamped));
    // A thread timer with id 0 always asks for a new timer, so no lookup is made.
    Timer* timer = (window != nullptr || id != 0) ? Find(window, id) : nullptr;
    if (timer == nullptr) {
        if (window == nullptr) {
            // Skips ids still in use, and 0, which callers read as failure; this also holds after
            // the counter wraps around.
            while (Find(nullptr, next_thread_id_) != nullptr || next_thread_id_ == 0) {
                ++next_thread_id_;
            }
            id = next_thread_id_++;
        }
        timers_.push_back(Timer{window, id, period, proc, now + period, false});
        // A window timer may itself have id 0, so success is reported as 1 instead of the id.
        return window == nullptr ? id : 1;
    }
    // A restart leaves pending alone: a message still waiting from before holds back the next one
    // until Retrieved is called.
    timer->period = period;
    timer->proc = proc;
    timer->due = now + period;
    return window == nullptr ? id : 1;
}

bool TimerList::Kill(Hwnd window, std::uintptr_t id) {
    const auto found = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& timer) {
        return timer.window == window && timer.id == id;
    });
    if (found == timers_.end()) return false;
    timers_.erase(found);
    return true;
}

std::vector<TimerList::Timer> TimerList::TakeDue(Clock::time_point now) {
    std::vector<Timer> due;
    for (Timer& timer : timers_) {
        if (timer.pending || timer.due > now) continue;
        timer.pending = true;
        // Counted from now, not from the old due time: with a period of 10, due at 100 and taken
        // at 135, the next is 145, and the missed periods are skipped.
        timer.due = now + timer.period;
        due.push_back(timer);
    }
    return due;
}

void TimerList::Retrieved(Hwnd window, std::uintptr_t id) {
    // A message can outlive its timer, so an unknown id is ignored.
    if (Timer* timer = Find(window, id)) timer->pending = false;
}

bool TimerList::IsLive(Hwnd window, std::uintptr_t id, TimerProc proc) const {
    const Timer* timer = Find(window, id);
    // Comparing the procedure too makes a message stale once its timer was restarted with another
    // one.
    return timer != nullptr && timer->proc == proc;
}

std::optional<TimerList::Clock::time_point> TimerList::NextDue() const {
    std::optional<Clock::time_point> next;
    for (const Timer& timer : timers_) {
        // A pending timer cannot queue another message yet, so waking up for it would be useless.
        if (timer.pending) continue;
        if (!next || timer.due < *next) next = timer.due;
    }
    return next;
}

void TimerList::ForgetWindow(Hwnd window) {
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window; });
}

void TimerList::Clear() {
    // The id counter keeps running, so ids handed out earlier are not repeated right away.
    timers_.clear();
}

// The pointer refers into the vector and holds only until a timer is added or removed.
TimerList::Timer* TimerList::Find(Hwnd window, std::uintptr_t id) {
    for (Timer& timer : timers_) {
        if (timer.window == window && timer.id == id) return &timer;
    }
    return nullptr;
}

const TimerList::Timer* TimerList::Find(Hwnd window, std::uintptr_t id) const {
    for (const Timer& timer : timers_) {
        if (timer.window == window && timer.id == id) return &timer;
    }
    return nullptr;
}

}  // namespace win
