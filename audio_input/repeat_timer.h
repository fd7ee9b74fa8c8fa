// Repeat timers: one double per key, button or direction that encodes its
// state after a poll, on the input clock (seconds). 0 = released; negative =
// pressed or repeated in this poll (minus the time of the next repeat);
// positive = held, the next repeat due at that time.
#pragma once

// The timer after a poll at `now`: a new press gives -(now + delay); a held
// key keeps |timer|, and a kept time not later than now becomes a repeat,
// -(now + interval); a release gives 0.
double step_repeat_timer(double timer, bool held, bool was_held, double now, double delay,
                         double interval);

// Whether the timer reports a press or a repeat in this poll.
inline bool repeat_event(double timer) {
    return timer < 0.0;
}
