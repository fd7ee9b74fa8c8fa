// Timer queue of the sound layer.
#include "audio_input/sound_timers.h"

#include <algorithm>

namespace sound {

// Keeps timers keyed by window and id against a clock that moves only through Pump, Advance and
// Clear. Pump and Advance loop over RunNext, which picks the earliest due entry under the lock,
// reschedules it, then calls its procedure unlocked, so that a procedure may itself set or kill
// timers.
win::Uint TimerQueue::Set(int window, win::Uint id, win::Uint period, TimerProc proc) {
    std::lock_guard lock(mutex_);
    Entry& entry = timers_[{window, id}];
    // With a period of 0 the due time would never pass the limit, and the loops over RunNext would
    // not end.
    entry.period = std::max<win::Uint>(period, 1);
    entry.due = now_ + entry.period;
    entry.serial = ++serial_;
    entry.proc = std::move(proc);
    return id;
}

bool TimerQueue::Kill(int window, win::Uint id) {
    std::lock_guard lock(mutex_);
    return timers_.erase({window, id}) > 0;
}

bool TimerQueue::RunNext(std::uint64_t until, bool step_clock) {
    TimerProc proc;
    win::Uint id = 0;
    {
        std::lock_guard lock(mutex_);
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > until) continue;
            // Equal due times go to the lower serial, the timer set first; setting a timer again
            // moves it behind the others.
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.serial < next->second.serial)) {
                next = it;
            }
        }
        if (next == timers_.end()) return false;
        // With period 100 set at time 0, Advance(250) runs it at 100 and 200, leaving it due at
        // 300; Pump(250) runs it once, leaving it due at 350.
        if (step_clock) {
            now_ = next->second.due;
            next->second.due += next->second.period;
        } else {
            next->second.due = now_ + next->second.period;
        }
        id = next->first.second;
        // Copied, since the procedure may erase or replace its own entry while running.
        proc = next->second.proc;
    }
    if (proc) proc(id);
    return true;
}

void TimerQueue::Pump(std::uint64_t now) {
    {
        std::lock_guard lock(mutex_);
        // An earlier time than the last one does not turn the clock back.
        now_ = std::max(now_, now);
    }
    while (RunNext(now, false)) {
    }
}

void TimerQueue::Advance(std::uint64_t ms) {
    std::uint64_t target = 0;
    {
        std::lock_guard lock(mutex_);
        target = now_ + ms;
    }
    while (RunNext(target, true)) {
    }
    std::lock_guard lock(mutex_);
    now_ = target;
}

bool TimerQueue::Has(int window, win::Uint id) const {
    std::lock_guard lock(mutex_);
    return timers_.count({window, id}) > 0;
}

std::size_t TimerQueue::size() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

std::uint64_t TimerQueue::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void TimerQueue::Clear() {
    std::lock_guard lock(mutex_);
    timers_.clear();
    now_ = 0;
}

TimerQueue& sound_timers() {
    static TimerQueue queue;
    return queue;
}

}  // namespace sound
