// Timers shaped after the system's: a due timer puts one timer message
// (kWmTimer, first parameter the timer id, second the procedure) into the
// message queue, never more than one at a time; dispatching it calls the
// procedure, or the window's procedure when the timer has none. Timers run
// on the thread that retrieves messages.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

using TimerProc = void (*)(Hwnd window, Uint message, std::uintptr_t timer_id, Dword time);

// Periods are clamped to this range of milliseconds.
inline constexpr Uint kUserTimerMinimum = 10;
inline constexpr Uint kUserTimerMaximum = 0x7FFFFFFF;

// Starts or restarts a timer with a period of `elapse_ms`. With a window the
// timer is (window, id) and the result is non-zero; 0 when `window` is not a
// window. Without a window it is a thread timer: `id` restarts the thread
// timer of that id when one exists, otherwise a new id is chosen; the result
// is the id.
std::uintptr_t SetTimer(Hwnd window, std::uintptr_t id, Uint elapse_ms, TimerProc proc);

// Stops the timer and drops its waiting message, so a killed timer never
// calls again. False when no such timer exists.
Bool KillTimer(Hwnd window, std::uintptr_t id);

}  // namespace win
