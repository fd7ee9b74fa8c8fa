// The driver's clock.
#include "battle/driver/driver_clock.h"

#include "core/elapsed_clock.h"

namespace vessik::battle {
namespace {

// Lets a substitute function stand in for the elapsed-time clock; while this pointer is null, the
// elapsed-time clock answers.
driver_clock_fn g_clock = nullptr;

}  // namespace

double driver_clock() {
    return g_clock != nullptr ? g_clock() : elapsed_clock();
}

void set_driver_clock_for_testing(driver_clock_fn clock) {
    g_clock = clock;
}

}  // namespace vessik::battle
