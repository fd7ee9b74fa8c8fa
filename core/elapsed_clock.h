// The elapsed-time clock: seconds since its first use, never decreasing. Frame
// timing, fades, waits and timeouts all read it.
#pragma once

// Seconds since the first call (the first result is 0.0 or slightly above),
// never less than any earlier result on any thread. Reads the performance
// counter, or the millisecond tick counter where no counter is usable (the
// timer resolution is then raised to 1 ms until exit). Safe from any thread.
double elapsed_clock();

// Forgets the clock's start so that the next call chooses its source and
// starts again, as in a fresh process. Ends a raised timer period. Tests only;
// no other thread may use the clock meanwhile.
void reset_elapsed_clock_for_testing();
