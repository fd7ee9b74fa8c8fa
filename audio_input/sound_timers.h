// The window timers of the sound layer until the program's message loop
// provides them: a timer queue keyed by window and id, pumped by the main
// thread with the current millisecond time (tests pump it by hand).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "audio_input/sound_services.h"

namespace sound {

class TimerQueue {
public:
    win::Uint Set(int window, win::Uint id, win::Uint period, TimerProc proc);
    bool Kill(int window, win::Uint id);
    // Runs every timer that falls due up to `now` (ms), in time order; a
    // timer late by several periods runs once, as a coalesced timer message.
    void Pump(std::uint64_t now);
    // Moves the queue's clock on by `ms`, running each due timer at its time.
    void Advance(std::uint64_t ms);
    bool Has(int window, win::Uint id) const;
    std::size_t size() const;
    std::uint64_t now() const;
    void Clear();

private:
    struct Entry {
        win::Uint period = 0;
        std::uint64_t due = 0;
        std::uint64_t serial = 0;
        TimerProc proc;
    };
    bool RunNext(std::uint64_t until, bool step_clock);

    mutable std::mutex mutex_;
    std::map<std::pair<int, win::Uint>, Entry> timers_;
    std::uint64_t now_ = 0;
    std::uint64_t serial_ = 0;
};

// The process-wide queue behind the default timer services.
TimerQueue& sound_timers();

}  // namespace sound
