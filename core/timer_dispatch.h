// Thread timers turned into callbacks with a context: a timer created with
// `timer_dispatch` as its procedure calls the callback registered for its id.
#pragma once

#include <cstdint>

#include "platform/win/timer.h"
#include "platform/win/types.h"

// Called on the thread that dispatched the timer message, with the timer id
// and the context given at registration.
using timer_callback_t = void (*)(std::uintptr_t timer_id, void* context);

// Adds or replaces the entry of `timer_id`. Any thread.
void register_timer_callback(std::uintptr_t timer_id, timer_callback_t callback, void* context);
// Removes the entry; a timer message still pending for it then calls nothing.
void unregister_timer_callback(std::uintptr_t timer_id);

// The timer procedure (a win::TimerProc): looks the id up under the table lock and calls its
// callback after leaving the lock, so that the callback may add or remove
// entries. An id without an entry does nothing. `window` and `message` are
// the timer message's and unused.
void timer_dispatch(win::Hwnd window, win::Uint message, std::uintptr_t timer_id, win::Dword time);

// Empties the table.
void reset_timer_dispatch_for_testing();
