// The system's time sources: the high-resolution performance counter, the
// millisecond tick counter and the timer-resolution requests. The host
// sources run on CLOCK_MONOTONIC; tests install a source of their own to step
// time backwards or across the 32-bit wrap of the tick counter.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/win/types.h"

namespace win {

// A source of the two counters. Calls come from any thread.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Counts per second; false (or a value of 0) when there is no counter.
    virtual bool QueryFrequency(std::int64_t* frequency) = 0;
    // The counter's current value; false when it cannot be read.
    virtual bool QueryCounter(std::int64_t* count) = 0;
    // Milliseconds since some fixed point, wrapping at 2^32.
    virtual Dword Ticks() = 0;
};

// Return TRUE (1) on success and FALSE (0) when the source has no counter or
// `out` is null.
Bool QueryPerformanceFrequency(std::int64_t* frequency);
Bool QueryPerformanceCounter(std::int64_t* count);

// The millisecond tick counter.
Dword TimeGetTime();

inline constexpr Uint kTimerNoError = 0;
inline constexpr Uint kTimerNoCanDo = 97;

// Requests (and ends a request for) a timer resolution of `period` ms. The
// host timers already have sub-millisecond resolution, so this only keeps
// count of the requests; a period of 0 is refused with kTimerNoCanDo, and
// ending a period that was never begun too.
Uint TimeBeginPeriod(Uint period);
Uint TimeEndPeriod(Uint period);

// The finest period currently requested, 0 when none is.
Uint RequestedTimerPeriod();

// Makes every query above answer from `source` (not owned; it must outlive
// its use). Null restores the host source.
void SetClockSourceForTesting(ClockSource* source);

// The time the message queue's timers run on: the monotonic clock, or, while
// a test source is installed, that source's counter, so that a test moves
// timers on by moving its clock.
std::chrono::steady_clock::time_point TimerClockNow();

}  // namespace win
