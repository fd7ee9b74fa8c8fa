// The clock of the battle driver's own waits: the input latch window, the
// idle time after an exclamation, the hint delay. It is the elapsed-time
// clock, unscaled by the battle's fast-forward, unless a test set its own.
#pragma once

namespace vessik::battle {

double driver_clock();

// Replaces the clock (null restores the elapsed-time clock). Tests only.
using driver_clock_fn = double (*)();
void set_driver_clock_for_testing(driver_clock_fn clock);

}  // namespace vessik::battle
